#pragma once
// The screen of a terminal that cannot address the cursor (TERM unset, empty
// or "dumb"): no control sequences at all. Text goes out as plain bytes with
// CR LF line ends; the answer line is echoed as typed. An edit of a line
// that fits in one row draws the prompt and the line again after a CR,
// Backspace bytes bringing the cursor back to its byte; a longer one, since
// Backspace cannot cross a wrap on every terminal, draws them on a fresh row
// and, with the cursor inside the line, a copy of the cursor's row up to the
// cursor below them. The model keeps counting the cursor's column as on any
// screen.

#include <string>
#include <string_view>

#include "console/answer_line.hpp"
#include "console/screen_state.hpp"

namespace korvel::console {

void plain_text(ScreenModel& m, std::string_view bytes, std::string& out);
void plain_line_end(ScreenModel& m, std::string& out);
void plain_direct(ScreenModel& m, std::string_view bytes, std::string& out);

// `before` is the line as shown until now (empty at the line's start).
void plain_answer_begin(ScreenState& s, std::string& out);
void plain_answer_show(ScreenState& s, std::string_view prompt, const AnswerLine& before, const AnswerLine& line,
                       std::string& out);
void plain_answer_finish(ScreenState& s, std::string_view prompt, const AnswerLine& before, const AnswerLine& line,
                         std::string& out);

// What ends the run: a line end when the cursor is not in column 1.
void plain_closing(const ScreenState& s, std::string& out);

}  // namespace korvel::console
