/*
 * Writes bytes straight to `out` and keeps the model's row and column in step by counting.
 * plain_text and plain_direct share show_byte, which breaks a full row only when the next byte
 * comes, so the column can stand one past the last. An answer goes through begin, show and finish
 * in that order; between calls `s.answer` holds where the line starts, how much of it is shown and
 * which byte the terminal's cursor is on.
 */
#include "console/plain_screen.hpp"

#include <algorithm>
#include <cstring>

#include "console/glyphs.hpp"

namespace korvel::console {
namespace {

constexpr int kTabStop = 8;

void show_byte(ScreenModel& m, unsigned char byte, std::string& out) {
    if (m.column > m.columns) plain_line_end(m, out);
    append_glyph(out, byte);
    ++m.column;
}

// Where the terminal's cursor stands in the answer line: the bytes of the
// line from it to `index` are written, or Backspace bytes go back.
void move_within(const AnswerLine& line, int from, int to, std::string& out) {
    // At most one of the two steps writes: from 3 to 5 sends bytes 3 and 4, from 5 to 3 sends two
    // Backspaces.
    for (int i = from; i < to; ++i) append_glyph(out, line.bytes[i]);
    out.append(static_cast<std::size_t>(std::max(0, from - to)), '\b');
}

// True when the terminal's cursor is at the old line's end and the new line only adds bytes there,
// so "AB" to "ABC" needs just "C".
bool only_appended(const AnswerLine& before, const AnswerLine& line, int terminal_cursor) {
    return terminal_cursor == before.length && line.length >= before.length && line.cursor == line.length &&
           std::memcmp(before.bytes, line.bytes, static_cast<std::size_t>(before.length)) == 0;
}

}  // namespace

void plain_line_end(ScreenModel& m, std::string& out) {
    out += "\r\n";
    m.written = true;
    m.column = 1;
    if (m.row < window_bottom(m)) ++m.row;
}

void plain_text(ScreenModel& m, std::string_view bytes, std::string& out) {
    if (!bytes.empty()) m.written = true;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case 7:
                out += '\a';
                break;
            case 9:
                do {
                    show_byte(m, ' ', out);
                } while ((m.column - 1) % kTabStop != 0 && m.column <= m.columns);
                break;
            case 10: case 13: case 12:
                plain_line_end(m, out);
                break;
            case 11: case 28: case 29: case 30: case 31:
                break;  // cursor moves: nothing on this terminal
            default:
                show_byte(m, byte, out);
        }
    }
}

void plain_direct(ScreenModel& m, std::string_view bytes, std::string& out) {
    if (!bytes.empty()) m.written = true;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case 7:
                out += '\a';
                break;
            case 13:
                out += '\r';
                m.column = 1;
                break;
            case 10:
                out += '\n';
                if (m.row < window_bottom(m)) ++m.row;
                break;
            default:
                show_byte(m, byte, out);
        }
    }
}

void plain_answer_begin(ScreenState& s, std::string&) {
    s.model.written = true;
    if (s.model.row > window_bottom(s.model)) s.model.row = window_bottom(s.model);
    s.answer = AnswerView{true, s.model.row, s.model.column, 0};
    s.answer.cursor = 0;
}

void plain_answer_show(ScreenState& s, std::string_view prompt, const AnswerLine& before, const AnswerLine& line,
                       std::string& out) {
    if (only_appended(before, line, s.answer.cursor)) {
        move_within(line, before.length, line.length, out);
    } else {
        // Counts the longer of the old and new line, since the old one may still fill the row. At
        // 80 columns, 79 cells are redrawn after a CR, 80 start a new row.
        const int cells = static_cast<int>(prompt.size()) + std::max(line.length, s.answer.shown);
        out += cells < s.model.columns ? "\r" : "\r\n";
        for (char c : prompt) append_glyph(out, static_cast<unsigned char>(c));
        move_within(line, 0, line.length, out);
        // With 5 bytes shown and 3 left, two blanks wipe the old tail and two Backspaces return to
        // the new end.
        const int blanks = std::max(0, s.answer.shown - line.length);
        out.append(static_cast<std::size_t>(blanks), ' ');
        out.append(static_cast<std::size_t>(blanks), '\b');
        move_within(line, line.length, line.cursor, out);
        // The redraw began at column 1, so the line now starts right after the prompt, wherever it
        // started before.
        s.answer.anchor_column = static_cast<int>(prompt.size()) + 1;
    }
    s.answer.shown = line.length;
    s.answer.cursor = line.cursor;
    const int offset = s.answer.anchor_column - 1 + line.cursor;
    s.model.column = offset % s.model.columns + 1;
}

void plain_answer_finish(ScreenState& s, std::string_view prompt, const AnswerLine& before, const AnswerLine& line,
                         std::string& out) {
    AnswerLine at_end = line;
    // Leaves the terminal's cursor after the last byte, so later output does not overwrite the
    // rest of the line.
    at_end.cursor = line.length;
    plain_answer_show(s, prompt, before, at_end, out);
    const int offset = s.answer.anchor_column - 1 + line.length;
    // A line that exactly fills its row stands at columns + 1, as show_byte leaves it: at 80
    // columns, offset 80 gives 81, where plain_answer_show gives 1.
    s.model.column = offset > 0 && offset % s.model.columns == 0 ? s.model.columns + 1 : offset % s.model.columns + 1;
    s.answer.active = false;
}

void plain_closing(const ScreenState& s, std::string& out) {
    // Works on a copy, where column 0 can force the line end for an answer under way even if its
    // cursor counts as column 1.
    ScreenModel m = s.model;
    if (s.answer.active) {
        // The rest of the line after the cursor is passed over.
        m.column = 0;
    }
    if (m.written && m.column != 1) out += "\r\n";
}

}  // namespace korvel::console
