#include "console/answer_view.hpp"

#include <algorithm>

#include "console/glyphs.hpp"
#include "console/terminal_codes.hpp"

namespace korvel::console {
namespace {

void set_shape(ScreenState& s, bool insert, std::string& out) {
    const CursorShape wanted = insert ? CursorShape::insert : CursorShape::overwrite;
    if (s.shape == wanted) return;
    code_cursor_shape(out, insert);
    s.shape = wanted;
}

// Scrolls the window so that the answer's cells up to `last_index` are in it.
void make_room(ScreenState& s, int last_index, std::string& out) {
    const int over = answer_cell(s, last_index).row - window_bottom(s.model);
    if (over <= 0) return;
    model_scroll_window(s.model, over, out);
    s.answer.anchor_row -= over;
    s.model.row = std::max(1, s.model.row - over);
}

void draw_cells(const ScreenState& s, const AnswerLine& line, int count, std::string& out) {
    bool placed = false;
    for (int i = 0; i < count; ++i) {
        const CellPlace cell = answer_cell(s, i);
        if (cell.row < 1) {
            placed = false;
            continue;
        }
        if (!placed || cell.column == 1) code_move(out, cell.row, cell.column);
        placed = true;
        append_glyph(out, i < line.length ? line.bytes[i] : static_cast<unsigned char>(' '));
    }
}

void place_model_cursor(ScreenState& s, CellPlace place, std::string& out) {
    s.model.row = std::max(1, place.row);
    s.model.column = place.column;
    model_place_cursor(s.model, out);
}

}  // namespace

CellPlace answer_cell(const ScreenState& s, int index) {
    const int width = s.model.columns;
    const int offset = s.answer.anchor_column - 1 + index;
    return CellPlace{s.answer.anchor_row + offset / width, offset % width + 1};
}

CellPlace answer_end(const ScreenState& s, int length) {
    if (length == 0) return CellPlace{s.answer.anchor_row, s.answer.anchor_column};
    const CellPlace last = answer_cell(s, length - 1);
    return CellPlace{last.row, last.column + 1};
}

void answer_begin(ScreenState& s, std::string& out) {
    model_enter_window(s.model, out);
    s.model.written = true;
    s.answer = AnswerView{true, s.model.row, s.model.column, 0};
    answer_show(s, AnswerLine{}, out);
}

void answer_show(ScreenState& s, const AnswerLine& line, std::string& out) {
    const int cells = std::max(line.length, s.answer.shown);
    make_room(s, std::max(cells - 1, line.cursor), out);
    draw_cells(s, line, cells, out);
    s.answer.shown = line.length;
    set_shape(s, line.insert, out);
    place_model_cursor(s, answer_cell(s, line.cursor), out);
}

void answer_finish(ScreenState& s, const AnswerLine& line, std::string& out) {
    answer_show(s, line, out);
    place_model_cursor(s, answer_end(s, line.length), out);
    s.answer.active = false;
}

}  // namespace korvel::console
