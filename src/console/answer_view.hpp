#pragma once
// The answer line shown after its prompt: laid out from where the cursor
// stood when it began, continuing on the next rows, redrawn whole after every
// change, the window scrolled when it reaches past the window's last row.

#include <string>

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
void answer_finish(ScreenState& s, const AnswerLine& line, std::string& out);

}  // namespace korvel::console
