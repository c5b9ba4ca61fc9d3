/*
 * Each operation changes a ScreenModel and appends to `out` the terminal bytes for the same
 * change; nothing is sent from here. Text and direct bytes first pass model_enter_window, then
 * either reach show_byte, which notes the cell and emits the glyph, or move the cursor and end in
 * model_place_cursor. A line end or line feed on the window's last row goes through
 * model_scroll_window. The cells and known flags kept along the way are what model_resize
 * rearranges and model_redraw draws from. model_resize emits nothing itself, so the terminal
 * matches again only after a model_redraw.
 */
#include "console/screen_model.hpp"

#include <algorithm>

#include "console/glyphs.hpp"
#include "console/terminal_codes.hpp"
#include "console/text_bytes.hpp"

namespace korvel::console {
namespace {

// Keeps window_bottom at 1 or more: a terminal that reports one row is modelled with two, so the
// window has a row to index.
constexpr int kSmallestRows = 2;  // the window and the bottom row
constexpr char kBlank = ' ';

// False for a default-built model, whose cells are empty while its window has 24 rows. The cursor
// still moves and bytes are still emitted for it; the checks on this only skip the cell
// bookkeeping and its indexing.
bool has_cells(const ScreenModel& m) {
    return static_cast<int>(m.cells.size()) == window_bottom(m) && m.known.size() == m.cells.size();
}

void show_byte(ScreenModel& m, unsigned char byte, std::string& out) {
    // A full row wraps only here: at width 80 the 80th byte leaves the column at 81, and the 81st
    // first ends the line, then lands in column 1.
    if (m.column > m.columns) model_line_end(m, out);
    model_put_cell(m, m.row, m.column, byte);
    append_glyph(out, byte);
    ++m.column;
}

void next_row_same_column(ScreenModel& m, std::string& out) {
    if (m.row < window_bottom(m)) {
        ++m.row;
        model_place_cursor(m, out);
    } else {
        // The row number stays: the contents move up beneath the cursor.
        model_scroll_window(m, 1, out);
    }
}

void draw_row(const ScreenModel& m, int row, std::string& out) {
    // Leaving before the erase keeps on the terminal what the model could not draw back.
    if (has_cells(m) && !m.known[static_cast<std::size_t>(row - 1)]) return;
    code_move(out, row, 1);
    code_erase_row(out);
    if (!has_cells(m)) return;
    const std::string& cells = m.cells[static_cast<std::size_t>(row - 1)];
    // Trailing blanks are not sent, since the erase has already left them.
    const std::size_t used = cells.find_last_not_of(kBlank);
    if (used == std::string::npos) return;
    for (std::size_t i = 0; i <= used; ++i) append_glyph(out, static_cast<unsigned char>(cells[i]));
}

void clear_window(ScreenModel& m, std::string& out) {
    // Erasing row by row up to window_bottom spares the bottom row, where the function-key line
    // may stand.
    for (int row = 1; row <= window_bottom(m); ++row) {
        model_blank_row(m, row);
        code_move(out, row, 1);
        code_erase_row(out);
    }
    m.row = 1;
    m.column = 1;
    model_place_cursor(m, out);
}

void control_byte(ScreenModel& m, unsigned char byte, std::string& out) {
    switch (text_byte(byte)) {
        case TextByte::bell:
            out += '\a';
            break;
        case TextByte::tab:
            // At least one blank is shown. From column 1 the tab ends at column 9; at width 20,
            // from column 17, it ends at 21, the pending wrap, and does not run on into the next
            // row.
            do {
                show_byte(m, kBlank, out);
            } while (tab_goes_on(m.column, m.columns));
            break;
        case TextByte::line_end:
            model_line_end(m, out);
            break;
        case TextByte::window_home:
            m.row = 1;
            m.column = 1;
            model_place_cursor(m, out);
            break;
        case TextByte::clear_window:
            clear_window(m, out);
            break;
        case TextByte::right:
            // From the last column, or a pending wrap, the cursor goes to column 1 of the next
            // row; on the window's last row it stays in the last column, without scrolling.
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
        case TextByte::left:
            // A pending wrap is only dropped here: the column goes from W + 1 to W, where the
            // terminal's cursor already stands.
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
        case TextByte::up:
            if (m.row > 1) --m.row;
            model_place_cursor(m, out);
            break;
        case TextByte::down:
            if (m.row < window_bottom(m)) ++m.row;
            model_place_cursor(m, out);
            break;
        case TextByte::shown:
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
    const auto window_rows = static_cast<std::size_t>(window_bottom(m));
    m.cells.assign(window_rows, std::string(static_cast<std::size_t>(m.columns), kBlank));
    m.known.assign(window_rows, false);
    // With 25 rows and the cursor on row 10, rows 10 to 24 are known as blank and rows 1 to 9 are
    // not. A cursor on the bottom row leaves no row known.
    for (int row = m.row; row <= window_bottom(m); ++row) m.known[static_cast<std::size_t>(row - 1)] = true;
    return m;
}

unsigned char model_cell(const ScreenModel& m, int row, int column) {
    if (!has_cells(m) || row < 1 || row > window_bottom(m) || column < 1 || column > m.columns) return kBlank;
    return static_cast<unsigned char>(m.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]);
}

void model_put_cell(ScreenModel& m, int row, int column, unsigned char byte) {
    if (!has_cells(m) || row < 1 || row > window_bottom(m) || column < 1 || column > m.columns) return;
    m.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = static_cast<char>(byte);
    // One byte makes the whole row known, so a later redraw shows its other cells from the model
    // too.
    m.known[static_cast<std::size_t>(row - 1)] = true;
}

void model_blank_row(ScreenModel& m, int row) {
    if (!has_cells(m) || row < 1 || row > window_bottom(m)) return;
    std::string& cells = m.cells[static_cast<std::size_t>(row - 1)];
    std::fill(cells.begin(), cells.end(), kBlank);
    m.known[static_cast<std::size_t>(row - 1)] = true;
}

int model_resize(ScreenModel& m, int rows, int columns) {
    // Going from 25 rows to 10 leaves a window of 9: a cursor on row 20 sends 11 rows away and
    // lands on row 9. From the bottom row 25, 15 rows go and it lands on the new bottom row 10, if
    // nothing has been written yet.
    const ScreenModel sized = make_screen_model(rows, columns, 0, 0);
    const int bottom = window_bottom(sized);
    // The rows that leave at the top: enough to bring the cursor's row into
    // the new window.
    const int gone = m.row <= window_bottom(m) ? std::max(0, m.row - bottom) : std::max(0, m.row - 1 - bottom);
    if (has_cells(m)) {
        std::vector<std::string> cells = sized.cells;
        std::vector<bool> known(sized.known.size(), false);
        // Rows are cut or padded with blanks, not wrapped anew. Rows gained below the old window
        // stay unknown.
        const auto kept_columns = static_cast<std::size_t>(std::min(m.columns, sized.columns));
        for (int row = 1; row <= bottom; ++row) {
            const int from = row + gone;
            if (from > window_bottom(m)) break;
            const auto to = static_cast<std::size_t>(row - 1);
            cells[to].replace(0, kept_columns, m.cells[static_cast<std::size_t>(from - 1)], 0, kept_columns);
            known[to] = m.known[static_cast<std::size_t>(from - 1)];
        }
        m.cells = std::move(cells);
        m.known = std::move(known);
    }
    m.row = std::clamp(m.row - gone, 1, m.written ? bottom : sized.rows);
    // The new size is stored only now, because the steps above still measure the old window
    // through `m`.
    m.rows = sized.rows;
    m.columns = sized.columns;
    // A cursor beyond the new width becomes a pending wrap: column 60 at a new width of 40 becomes
    // 41.
    m.column = std::min(m.column, m.columns + 1);
    return gone;
}

void model_redraw(ScreenModel& m, bool every_row, std::string& out) {
    // Setting the region sends the terminal's cursor home, so it comes before the drawing and the
    // final cursor placement.
    if (window_has_region(m)) code_scroll_region(out, 1, window_bottom(m));
    if (every_row && has_cells(m)) std::fill(m.known.begin(), m.known.end(), true);
    for (int row = 1; row <= window_bottom(m); ++row) draw_row(m, row, out);
    model_place_cursor(m, out);
}

void model_start(const ScreenModel& m, std::string& out) {
    if (window_has_region(m)) code_scroll_region(out, 1, window_bottom(m));
    model_place_cursor(m, out);
}

void model_place_cursor(const ScreenModel& m, std::string& out) {
    // A pending wrap has no column on the terminal, so the cursor is shown on the last one while
    // the model keeps W + 1.
    code_move(out, m.row, std::min(m.column, m.columns));
}

void model_scroll_window(ScreenModel& m, int count, std::string& out) {
    if (count <= 0) return;
    const int bottom = window_bottom(m);
    if (has_cells(m)) {
        // With 24 window rows and a count of 3, 21 rows are kept: the top three rotate to the end
        // and are blanked as rows 22 to 24. A count of 24 or more keeps none.
        const int kept = std::max(0, bottom - count);
        std::rotate(m.cells.begin(), m.cells.begin() + (bottom - kept), m.cells.end());
        // The flags travel with their rows, so a row not known stays so as it moves up.
        std::rotate(m.known.begin(), m.known.begin() + (bottom - kept), m.known.end());
        for (int row = kept + 1; row <= bottom; ++row) model_blank_row(m, row);
    }
    if (window_has_region(m)) {
        // A line feed on the last row of the scroll region scrolls the region.
        code_move(out, bottom, 1);
        out.append(static_cast<std::size_t>(count), '\n');
    } else {
        // No region: the window's one row is drawn again.
        for (int row = 1; row <= bottom; ++row) draw_row(m, row, out);
    }
    model_place_cursor(m, out);
}

void model_enter_window(ScreenModel& m, std::string& out) {
    if (m.row <= window_bottom(m)) return;
    // The row is set before the scroll, which ends by placing the cursor there.
    m.row = window_bottom(m);
    model_scroll_window(m, 1, out);
}

void model_line_end(ScreenModel& m, std::string& out) {
    model_enter_window(m, out);
    m.written = true;
    // The column is reset first, so the cursor placement in the next step already uses column 1.
    m.column = 1;
    next_row_same_column(m, out);
}

void model_text(ScreenModel& m, std::string_view bytes, std::string& out) {
    model_enter_window(m, out);
    // Empty text still enters the window but does not count as written, which closing_text
    // consults when choosing a fresh row.
    if (!bytes.empty()) m.written = true;
    for (char c : bytes) control_byte(m, static_cast<unsigned char>(c), out);
}

void model_direct(ScreenModel& m, std::string_view bytes, std::string& out) {
    model_enter_window(m, out);
    if (!bytes.empty()) m.written = true;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (direct_byte(byte)) {
            case DirectByte::bell:
                out += '\a';
                break;
            case DirectByte::carriage_return:
                m.column = 1;
                model_place_cursor(m, out);
                break;
            case DirectByte::line_feed:
                // The column is kept: after "AB" from column 1, a line feed alone leads to column
                // 3 of the next row. After a full row, CR first drops the pending wrap, so CR LF
                // advances one row, not two.
                next_row_same_column(m, out);
                break;
            case DirectByte::shown:
                show_byte(m, byte, out);
        }
    }
}

}  // namespace korvel::console
