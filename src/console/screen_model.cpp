/*
 * Turns text into cursor moves of a ScreenModel and the matching terminal codes, appended to out
 * for the caller to send. model_text and model_direct bring the cursor into the window, then take
 * the bytes one by one; they differ in their control bytes and share show_byte for the rest. The
 * model changes first and model_place_cursor then sends its place. Scrolling relies on the region
 * that model_start sets.
 */
#include "console/screen_model.hpp"

#include <algorithm>

#include "console/glyphs.hpp"
#include "console/terminal_codes.hpp"

namespace korvel::console {
namespace {

constexpr int kTabStop = 8;
constexpr int kSmallestRows = 2;  // the window and the bottom row

// The wrap waits for the next byte: in 80 columns the 80th byte leaves column at 81, and the 81st
// ends the line before it is shown.
void show_byte(ScreenModel& m, unsigned char byte, std::string& out) {
    if (m.column > m.columns) model_line_end(m, out);
    append_glyph(out, byte);
    ++m.column;
}

void next_row_same_column(ScreenModel& m, std::string& out) {
    if (m.row < window_bottom(m)) {
        ++m.row;
        model_place_cursor(m, out);
    } else {
        model_scroll_window(m, 1, out);
    }
}

void clear_window(ScreenModel& m, std::string& out) {
    // Row by row, because the bottom row has to stay as it is.
    for (int row = 1; row <= window_bottom(m); ++row) {
        code_move(out, row, 1);
        code_erase_row(out);
    }
    m.row = 1;
    m.column = 1;
    model_place_cursor(m, out);
}

void control_byte(ScreenModel& m, unsigned char byte, std::string& out) {
    switch (byte) {
        case 7:
            out += '\a';
            break;
        case 9:
            // At least one space, then up to the next stop: from column 3 to 9, from 9 to 17. The
            // right edge ends it early, so a tab never wraps after its first space.
            do {
                show_byte(m, ' ', out);
            } while ((m.column - 1) % kTabStop != 0 && m.column <= m.columns);
            break;
        case 10: case 13:
            model_line_end(m, out);
            break;
        case 11:
            m.row = 1;
            m.column = 1;
            model_place_cursor(m, out);
            break;
        case 12:
            clear_window(m, out);
            break;
        // At the end of the window's last row the cursor stays put; moving right never scrolls.
        case 28:
            if (m.column < m.columns) {
                ++m.column;
            } else if (m.row < window_bottom(m)) {
                ++m.row;
                m.column = 1;
            } else {
                m.column = m.columns;
            }
            model_place_cursor(m, out);
            break;
        case 29:
            // From columns + 1 the step goes to the last column, where model_place_cursor shows
            // the cursor anyway.
            if (m.column > m.columns) {
                m.column = m.columns;
            } else if (m.column > 1) {
                --m.column;
            } else if (m.row > 1) {
                --m.row;
                m.column = m.columns;
            }
            model_place_cursor(m, out);
            break;
        case 30:
            if (m.row > 1) --m.row;
            model_place_cursor(m, out);
            break;
        case 31:
            if (m.row < window_bottom(m)) ++m.row;
            model_place_cursor(m, out);
            break;
        default:
            show_byte(m, byte, out);
    }
}

}  // namespace

ScreenModel make_screen_model(int rows, int columns, int cursor_row, int cursor_column) {
    ScreenModel m;
    m.rows = rows > 0 ? std::max(rows, kSmallestRows) : kUnknownRows;
    m.columns = columns > 0 ? columns : kUnknownColumns;
    if (cursor_row > 0 && cursor_column > 0) {
        m.row = std::min(cursor_row, m.rows);
        m.column = std::min(cursor_column, m.columns);
    } else {
        m.row = m.rows;
        m.column = 1;
    }
    return m;
}

void model_start(const ScreenModel& m, std::string& out) {
    code_scroll_region(out, 1, window_bottom(m));
    model_place_cursor(m, out);
}

// Column columns + 1 exists only in the model, so the terminal is sent to the last column.
void model_place_cursor(const ScreenModel& m, std::string& out) {
    code_move(out, m.row, std::min(m.column, m.columns));
}

void model_scroll_window(ScreenModel& m, int count, std::string& out) {
    if (count <= 0) return;
    // A line feed on the last row of the scroll region scrolls the region.
    code_move(out, window_bottom(m), 1);
    out.append(static_cast<std::size_t>(count), '\n');
    model_place_cursor(m, out);
}

void model_enter_window(ScreenModel& m, std::string& out) {
    if (m.row <= window_bottom(m)) return;
    m.row = window_bottom(m);
    model_scroll_window(m, 1, out);
}

// From the bottom row this scrolls twice: once to enter the window, once because the cursor is
// then on its last row.
void model_line_end(ScreenModel& m, std::string& out) {
    model_enter_window(m, out);
    m.written = true;
    m.column = 1;
    next_row_same_column(m, out);
}

void model_text(ScreenModel& m, std::string_view bytes, std::string& out) {
    model_enter_window(m, out);
    if (!bytes.empty()) m.written = true;
    for (char c : bytes) control_byte(m, static_cast<unsigned char>(c), out);
}

void model_direct(ScreenModel& m, std::string_view bytes, std::string& out) {
    model_enter_window(m, out);
    if (!bytes.empty()) m.written = true;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case 7:
                out += '\a';
                break;
            case 13:
                m.column = 1;
                model_place_cursor(m, out);
                break;
            // The column is kept, so it takes CR and LF together to start a new row at column 1.
            case 10:
                next_row_same_column(m, out);
                break;
            default:
                show_byte(m, byte, out);
        }
    }
}

}  // namespace korvel::console
