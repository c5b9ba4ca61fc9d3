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

void erase_rows(ScreenModel& m, int from, int to, std::string& out) {
    for (int row = std::max(1, from); row <= to; ++row) {
        model_blank_row(m, row);
        code_move(out, row, 1);
        code_erase_row(out);
    }
}

// Draws the byte at a cell offset from column 1 of row 1, when its cell is
// in the window; `placed` says the terminal's cursor already stands there.
void draw_at(ScreenModel& m, int offset, unsigned char byte, bool& placed, std::string& out) {
    const int width = m.columns;
    const int row = offset / width + 1;
    const int column = offset % width + 1;
    if (offset < 0 || row > window_bottom(m)) {
        placed = false;
        return;
    }
    if (!placed || column == 1) code_move(out, row, column);
    placed = true;
    model_put_cell(m, row, column, byte);
    append_glyph(out, byte);
}

int anchor_offset(const ScreenState& s) {
    return (s.answer.anchor_row - 1) * s.model.columns + s.answer.anchor_column - 1;
}

// The prompt's bytes on the cells before the line's first byte.
void draw_prompt(ScreenState& s, std::string& out) {
    const int first = anchor_offset(s) - static_cast<int>(s.prompt.size());
    bool placed = false;
    for (std::size_t i = 0; i < s.prompt.size(); ++i) {
        draw_at(s.model, first + static_cast<int>(i), static_cast<unsigned char>(s.prompt[i]), placed, out);
    }
}

// Brings the cells up to `last_index` into the window by scrolling it, but
// never so far that the cursor's cell leaves it; a cursor above the window
// moves the view down instead (the rows are drawn anew, the prompt's part
// on them too).
void keep_in_view(ScreenState& s, int last_index, int cursor, std::string& out) {
    const int bottom = window_bottom(s.model);
    const int cursor_row = answer_cell(s, cursor).row;
    if (cursor_row < 1) {
        s.answer.anchor_row += 1 - cursor_row;
        erase_rows(s.model, 1, bottom, out);
        draw_prompt(s, out);
        return;
    }
    const int over = std::min(answer_cell(s, last_index).row - bottom, cursor_row - 1);
    if (over <= 0) return;
    model_scroll_window(s.model, over, out);
    s.answer.anchor_row -= over;
    s.model.row = std::max(1, s.model.row - over);
}

void draw_cells(ScreenState& s, const AnswerLine& line, int count, std::string& out) {
    const int first = anchor_offset(s);
    bool placed = false;
    for (int i = 0; i < count; ++i) {
        draw_at(s.model, first + i, i < line.length ? line.bytes[i] : static_cast<unsigned char>(' '), placed, out);
    }
}

void place_model_cursor(ScreenState& s, CellPlace place, std::string& out) {
    s.model.row = std::clamp(place.row, 1, window_bottom(s.model));
    s.model.column = place.column;
    model_place_cursor(s.model, out);
}

// The place `offset` cells on from column 1 of `row`; a place right after a
// full row stays on that row, at W + 1.
CellPlace place_after(int row, int offset, int width) {
    // At width 80, offset 80 from row 4 gives row 4, column 81, and offset 83 gives row 5, column
    // 4.
    if (offset > 0 && offset % width == 0) return CellPlace{row + offset / width - 1, width + 1};
    return CellPlace{row + offset / width, offset % width + 1};
}

}  // namespace

CellPlace answer_cell(const ScreenState& s, int index) {
    const int width = s.model.columns;
    // Counted from column 1 of the anchor's row: at width 80 with the anchor at row 5, column 79,
    // index 3 has offset 81 and goes to row 6, column 2.
    const int offset = s.answer.anchor_column - 1 + index;
    return CellPlace{s.answer.anchor_row + offset / width, offset % width + 1};
}

CellPlace answer_end(const ScreenState& s, int length) {
    if (length == 0) return CellPlace{s.answer.anchor_row, s.answer.anchor_column};
    const CellPlace last = answer_cell(s, length - 1);
    return CellPlace{last.row, last.column + 1};
}

void answer_begin(ScreenState& s, std::string& out) {
    // This comes before the anchor is taken, because it can change the model's row and column.
    model_enter_window(s.model, out);
    s.model.written = true;
    s.answer = AnswerView{true, s.model.row, s.model.column, 0};
    answer_show(s, AnswerLine{}, out);
}

void answer_show(ScreenState& s, const AnswerLine& line, std::string& out) {
    const int cells = std::max(line.length, s.answer.shown);
    keep_in_view(s, std::max(cells - 1, line.cursor), line.cursor, out);
    draw_cells(s, line, cells, out);
    s.answer.shown = line.length;
    set_shape(s, line.insert, out);
    place_model_cursor(s, answer_cell(s, line.cursor), out);
}

void answer_finish(ScreenState& s, const AnswerLine& line, std::string& out) {
    AnswerLine at_end = line;
    at_end.cursor = line.length;
    answer_show(s, at_end, out);
    // The place after the last byte (W + 1 after a full row) stays in view.
    const CellPlace end = answer_end(s, line.length);
    const int over = end.row - window_bottom(s.model);
    if (over > 0) {
        model_scroll_window(s.model, over, out);
        s.answer.anchor_row -= over;
    }
    // answer_show left the cursor on the cell of the next byte, which after a full row is column 1
    // of the row below; this puts it back at W + 1.
    place_model_cursor(s, answer_end(s, line.length), out);
    s.answer.active = false;
}

int answer_prompt_row(const ScreenState& s, int prompt_cells) {
    const int width = s.model.columns;
    // Cells from the top left corner: at width 80, anchor row 3, column 5 and 84 prompt cells give
    // 160 + 4 - 84 = 80, so row 2. A prompt that began above the screen gives row 1.
    const int start = (s.answer.anchor_row - 1) * width + (s.answer.anchor_column - 1) - prompt_cells;
    return start >= 0 ? start / width + 1 : 1;
}

void answer_relayout(ScreenState& s, int prompt_row_found, std::string_view prompt, const AnswerLine& line,
                     std::string& out) {
    const int bottom = window_bottom(s.model);
    const int prompt_cells = static_cast<int>(prompt.size());
    const int prompt_row = std::clamp(prompt_row_found, 1, bottom);
    erase_rows(s.model, prompt_row, bottom, out);
    s.prompt = prompt;
    const CellPlace anchor = place_after(prompt_row, prompt_cells, s.model.columns);
    s.answer.anchor_row = anchor.row;
    s.answer.anchor_column = anchor.column;
    s.answer.shown = 0;
    draw_prompt(s, out);
    s.shape = CursorShape::terminal_default;
    answer_show(s, line, out);
}

}  // namespace korvel::console
