#pragma once
// Everything the console screen keeps between two operations.

#include <string>

#include "console/screen_model.hpp"

namespace korvel::console {

// The answer line on the screen while it is read.
struct AnswerView {
    bool active = false;
    int anchor_row = 0;     // where its first byte goes (the column may be W + 1)
    int anchor_column = 0;
    int shown = 0;          // bytes on the screen
    int cursor = 0;         // the terminal's cursor in the line (plain screens)
};

enum class CursorShape { terminal_default, overwrite, insert };

struct ScreenState {
    ScreenModel model;
    AnswerView answer;
    CursorShape shape = CursorShape::terminal_default;
    bool function_line = false;  // shown on the bottom row
    bool plain = false;          // the terminal cannot address the cursor
    std::string prompt;          // what stands before the answer line (its prompt)
};

}  // namespace korvel::console
