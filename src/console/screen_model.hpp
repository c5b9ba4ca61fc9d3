#pragma once
// The console's text screen as the rest of the program sees it: R rows of W
// columns, a cursor, and the text window of rows 1..R-1 that output never
// leaves. Each operation moves the cursor and appends to `out` the bytes that
// make the terminal show the same.
//
// The cursor column runs to W + 1: a shown byte that fills the last column
// leaves it there, and the next shown byte first goes to the next row, so a
// text of exactly W bytes and a line end fill one row.
//
// The model also keeps the window's cells as drawn, so that the window can
// be drawn again whole (after a stop, a resize) from the model alone. The
// rows above the cursor found at start hold what was there before korvel,
// which it does not know: a resize leaves them as the terminal has them,
// until output has scrolled them away or drawn on them. A
// screen of fewer than 3 rows has a window of one row, too small for a
// terminal's scroll region: it is drawn without one, and scrolling it draws
// it again.

#include <string>
#include <string_view>
#include <vector>

namespace korvel::console {

inline constexpr int kUnknownRows = 25;
inline constexpr int kUnknownColumns = 80;

struct ScreenModel {
    int rows = kUnknownRows;
    int columns = kUnknownColumns;
    int row = kUnknownRows;  // 1..rows; the bottom row only before the first output
    int column = 1;          // 1..columns + 1
    bool written = false;    // anything shown since start
    // The bytes shown in the window, one string of `columns` bytes for each
    // of its rows (blank: 32); empty for a model not made by
    // make_screen_model, which keeps no cells.
    std::vector<std::string> cells;
    std::vector<bool> known;  // for each window row: its cells are korvel's
};

// The screen found at start: its size (0 when unknown) and the cursor (0
// when unknown: column 1 of the bottom row).
ScreenModel make_screen_model(int rows, int columns, int cursor_row, int cursor_column);

inline int window_bottom(const ScreenModel& m) { return m.rows - 1; }

// Whether the window is the terminal's scroll region (3 rows or more).
inline bool window_has_region(const ScreenModel& m) { return m.rows >= 3; }

// The byte shown at a cell of the window (32 outside it or when unknown).
unsigned char model_cell(const ScreenModel& m, int row, int column);
// Notes a byte shown at a cell of the window; cells outside it are passed over.
void model_put_cell(ScreenModel& m, int row, int column, unsigned char byte);
// Notes a window row erased.
void model_blank_row(ScreenModel& m, int row);

// The terminal has a new size: the cells are kept from column 1, and when
// the window no longer reaches the cursor's row the rows above it go up out
// of view, as a terminal's own scrolling would take them. The cursor stays
// on the screen. Gives the number of rows that went up out of view.
int model_resize(ScreenModel& m, int rows, int columns);

// The window drawn again from the cells (the scroll region first), the
// cursor where the model has it: every row with `every_row` (the rows not
// known drawn blank, and known from then on), otherwise the known rows only.
void model_redraw(ScreenModel& m, bool every_row, std::string& out);

// Start: the text window as the terminal's scroll region (when it has
// one), the cursor back where it was.
void model_start(const ScreenModel& m, std::string& out);

// Before the first output from the bottom row: the window scrolls up one row
// and the cursor goes to the row above.
void model_enter_window(ScreenModel& m, std::string& out);

// The window scrolls up `count` rows; the cursor keeps its place on the screen.
void model_scroll_window(ScreenModel& m, int count, std::string& out);

// Text of a console line, control bytes acting as on the screen.
void model_text(ScreenModel& m, std::string_view bytes, std::string& out);

// Column 1 of the next row; on the window's last row the window scrolls.
void model_line_end(ScreenModel& m, std::string& out);

// Direct console output: CR and LF as a teletype, 7 the bell, every other
// byte shown.
void model_direct(ScreenModel& m, std::string_view bytes, std::string& out);

// Puts the terminal's cursor where the model has it.
void model_place_cursor(const ScreenModel& m, std::string& out);

}  // namespace korvel::console
