#pragma once
// The text screen of a console side: the cursor, the text window of all rows
// but the bottom one, and the answer line shown after a prompt.

#include <string>
#include <string_view>

#include "console/answer_line.hpp"
#include "platform/terminal.hpp"

namespace korvel::console {

// Start-up: examine the display, set the text window. Only called when
// standard output, or standard input, is the console.
void screen_start(bool stdout_console, bool stdin_console);
// Puts back what screen_start changed. Safe to call more than once.
void screen_stop();

// Text of write_console_line and the prompt, shown at the cursor with the
// control bytes acting as on the screen.
void screen_text(std::string_view bytes);
void screen_line_end();
int screen_column();  // 1-based column of the cursor
int screen_width();

// Direct console output (the error report, "*Break*", the key wait): CR and
// LF move the cursor as a teletype does, 7 sounds the bell.
void screen_direct(std::string_view bytes);

// The answer line, anchored where the cursor stands when it begins.
void screen_answer_begin();
void screen_answer_show(const AnswerLine& line);
void screen_answer_finish(const AnswerLine& line);  // cursor after its last byte
// Other output while the line is read (an error raised in the middle of
// it): the line is left whole in view, the cursor after its last byte.
void screen_leave_answer(std::string& out);
void screen_function_line(bool shown);
bool screen_function_line_shown();

// Takes up what happened to the terminal from outside (a stop and continue,
// a resize), already taken from the terminal by the caller: the keyboard
// calls it when a change interrupts its wait. Any screen, or none.
void screen_follow_terminal(const platform::TerminalChanges& changes);

}  // namespace korvel::console
