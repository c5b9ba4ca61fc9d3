#pragma once
// The answer line shown after its prompt: laid out from where the cursor
// stood when it began, continuing on the next rows, redrawn whole after every
// change, the window scrolled when it reaches past the window's last row.
// A line taller than the window shows the rows around its cursor.

#include <string>
#include <string_view>

#include "console/answer_line.hpp"
#include "console/screen_state.hpp"

namespace korvel::console {

struct CellPlace {
    int row = 0;
    int column = 0;  // 1..W (W + 1 only for the place after a full row)
};

// Where byte `index` of the answer goes.
CellPlace answer_cell(const ScreenState& s, int index);

// Where the cursor stands once the answer is done: right after its last byte.
CellPlace answer_end(const ScreenState& s, int length);

void answer_begin(ScreenState& s, std::string& out);
void answer_show(ScreenState& s, const AnswerLine& line, std::string& out);
// The whole line in view, the cursor after its last byte; the view ends.
void answer_finish(ScreenState& s, const AnswerLine& line, std::string& out);

// The row on which the prompt of `prompt_cells` bytes before the line began.
int answer_prompt_row(const ScreenState& s, int prompt_cells);

// The screen has a new size (or is taken again after a stop): the prompt's
// text and the line drawn again from the prompt's row, kept inside the
// window.
void answer_relayout(ScreenState& s, int prompt_row, std::string_view prompt, const AnswerLine& line,
                     std::string& out);

}  // namespace korvel::console
