/*
 * Turns program output and answer line edits into plain terminal bytes, appended to `out`, while a
 * model keeps the column and row that those bytes lead to. Text and direct output both pass
 * through show_byte, which wraps a full row itself. An answer runs from plain_answer_begin through
 * repeated plain_answer_show calls to plain_answer_finish. Each show relies on the cursor, shown
 * length and anchor column that the one before left in the state, so calls must come in that order
 * with `before` matching what is on screen.
 */
#include "console/plain_screen.hpp"

#include <algorithm>
#include <cstring>

#include "console/glyphs.hpp"
#include "console/text_bytes.hpp"

namespace korvel::console {
namespace {

// The wrap is put off: after the last cell of an 80-column row the column is 81, and the line end
// goes out only when another byte is shown. A line end that follows a full row therefore gives no
// empty row.
void show_byte(ScreenModel& m, unsigned char byte, std::string& out) {
    if (m.column > m.columns) plain_line_end(m, out);
    append_glyph(out, byte);
    ++m.column;
}

// Where the terminal's cursor stands in the answer line: the bytes of the
// line from it to `index` are written, or Backspace bytes go back.
void move_within(const AnswerLine& line, int from, int to, std::string& out) {
    // Only one of the two steps has an effect: from 3 to 5 writes bytes 3 and 4, from 5 to 3 sends
    // two Backspaces.
    for (int i = from; i < to; ++i) append_glyph(out, line.bytes[i]);
    out.append(static_cast<std::size_t>(std::max(0, from - to)), '\b');
}

// Holds also for an unchanged line with the cursor at its end, for which nothing needs writing.
bool only_appended(const AnswerLine& before, const AnswerLine& line, int terminal_cursor) {
    return terminal_cursor == before.length && line.length >= before.length && line.cursor == line.length &&
           std::memcmp(before.bytes, line.bytes, static_cast<std::size_t>(before.length)) == 0;
}

}  // namespace

void plain_line_end(ScreenModel& m, std::string& out) {
    out += "\r\n";
    m.written = true;
    m.column = 1;
    // The row stays at the window's bottom, where further line ends leave it.
    if (m.row < window_bottom(m)) ++m.row;
}

void plain_text(ScreenModel& m, std::string_view bytes, std::string& out) {
    if (!bytes.empty()) m.written = true;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (text_byte(byte)) {
            case TextByte::bell:
                out += '\a';
                break;
            case TextByte::tab:
                // The column is tested after each blank, so a tab gives at least one.
                do {
                    show_byte(m, ' ', out);
                } while (tab_goes_on(m.column, m.columns));
                break;
            case TextByte::line_end:
            case TextByte::clear_window:
                plain_line_end(m, out);
                break;
            case TextByte::window_home:
            case TextByte::right:
            case TextByte::left:
            case TextByte::up:
            case TextByte::down:
                break;  // cursor moves: nothing on this terminal
            case TextByte::shown:
                show_byte(m, byte, out);
        }
    }
}

void plain_direct(ScreenModel& m, std::string_view bytes, std::string& out) {
    if (!bytes.empty()) m.written = true;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (direct_byte(byte)) {
            case DirectByte::bell:
                out += '\a';
                break;
            case DirectByte::carriage_return:
                out += '\r';
                m.column = 1;
                break;
            case DirectByte::line_feed:
                out += '\n';
                // The column stays as it is; only a carriage return resets it here.
                if (m.row < window_bottom(m)) ++m.row;
                break;
            case DirectByte::shown:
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
    const int width = s.model.columns;
    const int prompt_cells = static_cast<int>(prompt.size());
    const bool appended = only_appended(before, line, s.answer.cursor);
    if (appended) {
        move_within(line, before.length, line.length, out);
    } else if (prompt_cells + std::max(line.length, s.answer.shown) < width) {
        // One row: drawn again after a CR, Backspace bytes back to the cursor.
        out += '\r';
        for (char c : prompt) append_glyph(out, static_cast<unsigned char>(c));
        move_within(line, 0, line.length, out);
        // Blanks wipe the tail of a longer old line: 10 bytes shown and 7 now give 3 blanks, then
        // 3 Backspaces, so the next step starts at the line's end.
        const int blanks = std::max(0, s.answer.shown - line.length);
        out.append(static_cast<std::size_t>(blanks), ' ');
        out.append(static_cast<std::size_t>(blanks), '\b');
        move_within(line, line.length, line.cursor, out);
    } else {
        // Backspace does not cross a wrap on every terminal: the prompt and
        // the whole line on a fresh row and, with the cursor inside the
        // line, a new copy of the cursor's row up to the cursor under it.
        out += "\r\n";
        for (char c : prompt) append_glyph(out, static_cast<unsigned char>(c));
        move_within(line, 0, line.length, out);
        if (line.cursor < line.length) {
            out += "\r\n";
            const int at = prompt_cells + line.cursor;
            // Rounds down to the start of the cursor's row: with width 80, a prompt of 10 and
            // cursor 100, `at` is 110 and cells 80 to 109 are copied, line bytes 70 to 99.
            for (int i = at / width * width; i < at; ++i) {
                append_glyph(out, i < prompt_cells ? static_cast<unsigned char>(prompt[static_cast<std::size_t>(i)])
                                                   : line.bytes[i - prompt_cells]);
            }
        }
    }
    // A redraw puts the prompt in column 1, so the line now starts right after it; an append
    // leaves the start where it was.
    if (!appended) s.answer.anchor_column = prompt_cells + 1;
    s.answer.shown = line.length;
    s.answer.cursor = line.cursor;
    const int offset = s.answer.anchor_column - 1 + line.cursor;
    s.model.column = offset % width + 1;
}

void plain_answer_finish(ScreenState& s, std::string_view prompt, const AnswerLine& before, const AnswerLine& line,
                         std::string& out) {
    // Moves the cursor to the end on a copy, so later output follows the whole line.
    AnswerLine at_end = line;
    at_end.cursor = line.length;
    plain_answer_show(s, prompt, before, at_end, out);
    const int offset = s.answer.anchor_column - 1 + line.length;
    // A line that exactly fills its row gets the put-off wrap of show_byte: offset 80 at width 80
    // gives column 81, not 1. Offset 0 is an empty line in column 1 and stays there.
    s.model.column = offset > 0 && offset % s.model.columns == 0 ? s.model.columns + 1 : offset % s.model.columns + 1;
    s.answer.active = false;
}

void plain_closing(const ScreenState& s, std::string& out) {
    // Inside the answer line the rest of it after the cursor is passed over.
    if (s.model.written && (s.answer.active || s.model.column != 1)) out += "\r\n";
}

}  // namespace korvel::console
