#include "console/screen_closing.hpp"

#include "console/answer_view.hpp"
#include "console/terminal_codes.hpp"

namespace korvel::console {

void closing_text(const ScreenState& s, std::string& out) {
    // The closing text may be sent by a fatal signal in the middle of a
    // redraw: a control sequence cut short is cancelled first.
    code_cancel(out);
    if (s.function_line) {
        code_move(out, s.model.rows, 1);
        code_erase_row(out);
    }
    ScreenModel m = s.model;
    if (s.answer.active) {
        const CellPlace end = answer_end(s, s.answer.shown);
        m.row = end.row < 1 ? 1 : end.row;
        m.column = end.column;
    }
    if (m.written && m.column != 1) model_line_end(m, out);
    code_whole_screen_region(out);
    model_place_cursor(m, out);
    if (s.shape != CursorShape::terminal_default) code_default_cursor_shape(out);
}

}  // namespace korvel::console
