#include "console/screen_closing.hpp"

#include "console/answer_view.hpp"
#include "console/terminal_codes.hpp"

namespace korvel::console {

void closing_text(const ScreenState& s, std::string& out) {
    // The closing text may be sent by a fatal signal in the middle of a
    // redraw: a control sequence cut short is cancelled first.
    code_cancel(out);
    const ScreenModel& m = s.model;
    if (s.function_line) {
        code_move(out, m.rows, 1);
        code_erase_row(out);
    }
    int row = m.row;
    int column = m.column;
    if (s.answer.active) {
        const CellPlace end = answer_end(s, s.answer.shown);
        row = end.row < 1 ? 1 : end.row;
        column = end.column;
    }
    if (m.written && column != 1) {
        // A fresh row after the last output: on the window's last row the
        // window scrolls (a screen without a region has the bottom row free).
        if (row > window_bottom(m)) row = window_bottom(m);
        column = 1;
        if (row < window_bottom(m) || !window_has_region(m)) {
            ++row;
        } else {
            code_move(out, row, 1);
            out += '\n';
        }
    }
    code_whole_screen_region(out);
    code_move(out, row, column > m.columns ? m.columns : column);
    if (s.shape != CursorShape::terminal_default) code_default_cursor_shape(out);
}

}  // namespace korvel::console
