/*
 * Redraws the bottom row whole, leaving it blank when the line is hidden, then sends the cursor
 * back to the model's position, which the drawing leaves alone.
 */
#include "console/function_line.hpp"

#include "console/terminal_codes.hpp"

namespace korvel::console {

void function_line_draw(ScreenState& s, bool shown, std::string& out) {
    s.function_line = shown;
    code_move(out, s.model.rows, 1);
    code_erase_row(out);
    if (shown) {
        // At 80 columns a slot is 8 cells: key 1 takes 1 digit, 6 reversed blanks and a gap, key
        // 10 takes 2, 5 and a gap. Below 10 columns the slot is 0 and the row stays empty.
        const int slot = s.model.columns / kFunctionKeys;
        for (int key = 1; key <= kFunctionKeys && slot > 0; ++key) {
            const std::string number = std::to_string(key);
            const int number_cells = static_cast<int>(number.size()) < slot ? static_cast<int>(number.size()) : slot;
            const int text_cells = slot - number_cells - 1;
            out.append(number, 0, static_cast<std::size_t>(number_cells));
            if (text_cells > 0) {
                code_reverse(out, true);
                out.append(static_cast<std::size_t>(text_cells), ' ');
                code_reverse(out, false);
            }
            if (slot > number_cells) out += ' ';
        }
    }
    model_place_cursor(s.model, out);
}

}  // namespace korvel::console
