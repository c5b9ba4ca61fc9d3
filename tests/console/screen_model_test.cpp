/*
 * Checks the model that follows the terminal's cursor and cells while text is shown, comparing
 * both the model's state and the bytes it appends for the terminal. The last row stays outside the
 * scrolling window, so a 10-row screen scrolls in rows 1 to 9. The later tests read the kept cells
 * back and check that redrawing, resizing and scrolling a one-row window work from them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen_model.hpp"

namespace korvel::console {
namespace {

// Rows and columns count from 1. A column one past the width, 21 on these screens, means that the
// row is full and the wrap is still to come.
struct Place {
    int row;
    int column;
};

void expect_at(const ScreenModel& m, Place p, const std::string& what) {
    EXPECT_EQ(m.row, p.row) << what;
    EXPECT_EQ(m.column, p.column) << what;
}

// A 10-row, 20-column screen: the window is rows 1..9.
ScreenModel small(int row, int column) { return make_screen_model(10, 20, row, column); }

TEST(ScreenModel, TheScreenFoundAtStart) {
    expect_at(make_screen_model(30, 100, 4, 7), {4, 7}, "as reported");
    ScreenModel unknown = make_screen_model(0, 0, 0, 0);
    EXPECT_EQ(unknown.rows, 25);
    EXPECT_EQ(unknown.columns, 80);
    expect_at(unknown, {25, 1}, "no cursor report: column 1 of the bottom row");
    std::string out;
    // Setting the scroll region moves a terminal's cursor home, so the reported place has to be
    // sent again after it. The region ends at 24, one short of the 25 rows.
    model_start(make_screen_model(25, 80, 3, 9), out);
    EXPECT_EQ(out, "\x1b[1;24r\x1b[3;9H");  // the window, then the cursor back
}

TEST(ScreenModel, ShownBytesMoveTheCursorAndWrapOnlyWhenTheNextComes) {
    ScreenModel m = small(1, 1);
    std::string out;
    model_text(m, std::string(20, 'x'), out);
    expect_at(m, {1, 21}, "a full row leaves the cursor after the last column");
    model_line_end(m, out);
    expect_at(m, {2, 1}, "so a full row and a line end leave no empty row");

    // Starting at row 2, column 1, twenty bytes fill the row and leave the wrap pending; the last
    // one carries it out and lands in column 1 of row 3, with the cursor after it in column 2.
    model_text(m, std::string(21, 'y'), out);
    expect_at(m, {3, 2}, "the 21st byte goes to the next row first");
}

TEST(ScreenModel, TheWindowScrollsAtItsLastRowAndNeverReachesTheBottomRow) {
    ScreenModel m = small(9, 5);
    std::string out;
    model_line_end(m, out);
    expect_at(m, {9, 1}, "the line end on the last window row scrolls");
    EXPECT_NE(out.find("\x1b[9;1H\n"), std::string::npos);  // a line feed on the region's last row

    m = small(9, 1);
    out.clear();
    // From column 1 the 45 bytes make two full rows and 5 more, so the window scrolls twice and
    // the cursor ends at column 6. Row 10 must not be addressed on the way.
    model_text(m, std::string(45, 'z'), out);
    expect_at(m, {9, 6}, "wrapping scrolls too");
    EXPECT_EQ(out.find("\x1b[10;"), std::string::npos);
}

// A cursor found on the bottom row is outside the window, so the first output makes room with one
// scroll and moves it to row 9. A line end needs a second scroll, because it then starts from the
// window's last row; the expected bytes show the same pair of steps twice.
TEST(ScreenModel, FirstOutputFromTheBottomRowScrollsTheWindowAndBeginsAboveIt) {
    ScreenModel m = small(10, 3);
    std::string out;
    model_text(m, "ab", out);
    expect_at(m, {9, 5}, "begins on the row above, same column");
    EXPECT_EQ(out, "\x1b[9;1H\n\x1b[9;3Hab");

    m = small(10, 1);
    out.clear();
    model_line_end(m, out);
    expect_at(m, {9, 1}, "a line end as the first output scrolls twice");
    EXPECT_EQ(out, "\x1b[9;1H\n\x1b[9;1H\x1b[9;1H\n\x1b[9;1H");
}

TEST(ScreenModel, ControlBytesOfAConsoleLine) {
    struct Case {
        std::string bytes;
        Place from;
        Place to;
        const char* what;
    };
    // Tab stops lie 8 columns apart, so column 9 goes to 17, while from column 18 the next stop
    // would be 25 and the row's end at 21 holds it. The NUL in the last row is built with a count,
    // since a string made from a plain literal would end there; its four bytes take columns 7 to
    // 10.
    const std::vector<Case> cases = {
        {"\t", {1, 1}, {1, 9}, "tab from column 1"},
        {"\t", {1, 8}, {1, 9}, "tab from column 8: one blank"},
        {"\t", {1, 9}, {1, 17}, "tab from column 9: at least one blank"},
        {"\t", {1, 18}, {1, 21}, "tab to the end of the row"},
        {"\r", {4, 7}, {5, 1}, "13: line end"},
        {"\n", {4, 7}, {5, 1}, "10: line end"},
        {"\x0b", {4, 7}, {1, 1}, "11: top of the window"},
        {"\x0c", {4, 7}, {1, 1}, "12: clears the window"},
        {"\x1c", {4, 7}, {4, 8}, "28: right"},
        {"\x1c", {4, 20}, {5, 1}, "28: from the last column to the next row"},
        {"\x1c", {9, 20}, {9, 20}, "28: not from the window's last row"},
        {"\x1d", {4, 7}, {4, 6}, "29: left"},
        {"\x1d", {4, 1}, {3, 20}, "29: from column 1 to the row above"},
        {"\x1d", {1, 1}, {1, 1}, "29: not from the window's top row"},
        {"\x1e", {4, 7}, {3, 7}, "30: up"},
        {"\x1e", {1, 7}, {1, 7}, "30: not beyond the top"},
        {"\x1f", {4, 7}, {5, 7}, "31: down"},
        {"\x1f", {9, 7}, {9, 7}, "31: not beyond the window"},
        {"\x07", {4, 7}, {4, 7}, "7: the bell; the cursor stays"},
        {std::string(1, '\0') + "\x08\x1b\xff", {4, 7}, {4, 11}, "other bytes are shown"},
    };
    for (const Case& c : cases) {
        ScreenModel m = small(c.from.row, c.from.column);
        std::string out;
        model_text(m, c.bytes, out);
        expect_at(m, c.to, c.what);
    }
    ScreenModel m = small(4, 7);
    std::string out;
    model_text(m, "\x07", out);
    // The bell goes out alone, with no cursor sequence around it, as nothing on the screen
    // changes.
    EXPECT_EQ(out, "\a");
}

// Unlike model_text, this path treats line feed and carriage return as separate movements. Tab and
// 28 have no movement of their own here, so each takes one cell and the column goes from 1 to 3.
TEST(ScreenModel, DirectOutputMovesAsATeletype) {
    ScreenModel m = small(4, 7);
    std::string out;
    model_direct(m, "\n", out);
    expect_at(m, {5, 7}, "line feed keeps the column");
    model_direct(m, "\r", out);
    expect_at(m, {5, 1}, "carriage return");
    model_direct(m, "\t\x1c", out);
    expect_at(m, {5, 3}, "other control bytes are shown");
    m = small(9, 4);
    model_direct(m, "\n", out);
    expect_at(m, {9, 4}, "a line feed on the window's last row scrolls");
}

}  // namespace
}  // namespace korvel::console

namespace korvel::console {
namespace {

// Reads a row back from the model, not from the bytes sent. Trailing blanks are dropped, so a row
// without text compares equal to an empty string.
std::string row_cells(const ScreenModel& m, int row) {
    std::string text;
    for (int column = 1; column <= m.columns; ++column) text += static_cast<char>(model_cell(m, row, column));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TEST(ScreenModelCells, TheWindowIsKeptAsShownAndDrawnAgainFromIt) {
    ScreenModel m = small(8, 1);
    std::string out;
    model_text(m, "one", out);
    model_line_end(m, out);
    model_text(m, "two", out);
    EXPECT_EQ(row_cells(m, 8), "one");
    EXPECT_EQ(row_cells(m, 9), "two");
    model_line_end(m, out);  // the window scrolls
    EXPECT_EQ(row_cells(m, 7), "one");
    EXPECT_EQ(row_cells(m, 8), "two");
    EXPECT_EQ(row_cells(m, 9), "");

    out.clear();
    model_redraw(m, true, out);
    EXPECT_NE(out.find("\x1b[7;1H\x1b[2Kone\x1b[8;1H\x1b[2Ktwo\x1b[9;1H\x1b[2K"), std::string::npos) << out;
    // The sequence is six bytes long, so finding its last occurrence at size - 6 proves that the
    // output ends with it.
    EXPECT_EQ(out.rfind("\x1b[9;1H"), out.size() - 6);  // the cursor back in its place
}

// The flag decides how much is redrawn. With false, rows above the starting row 5 are skipped,
// because the model does not know what the terminal shows there. With true, each window row is
// erased and drawn from the cells, which blanks those rows.
TEST(ScreenModelCells, RowsAboveTheStartAreLeftAsTheTerminalHasThem) {
    ScreenModel m = small(5, 1);
    std::string out;
    model_text(m, "korvel", out);
    out.clear();
    model_redraw(m, false, out);  // after a resize: only korvel's rows
    EXPECT_EQ(out.find("\x1b[4;1H"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[5;1H\x1b[2Kkorvel"), std::string::npos) << out;
    out.clear();
    model_redraw(m, true, out);  // after a stop: every row, those blank
    EXPECT_NE(out.find("\x1b[1;1H\x1b[2K\x1b[2;1H"), std::string::npos) << out;
}

TEST(ScreenModelCells, AShrinkTakesTheRowsAboveTheCursorUpOutOfView) {
    struct Case {
        const char* what;
        int rows;
        int gone;
        int cursor_row;
    };
    // The prompt stands on row 7. A screen of 9 rows has a window of 8, so nothing moves; one of 4
    // rows has a window of 3, so 7 - 3 = 4 rows leave at the top and the prompt lands on row 3.
    for (const Case c : {Case{"the cursor's row still in the window", 9, 0, 7}, Case{"four rows too low", 4, 4, 3},
                         Case{"grown", 20, 0, 7}}) {
        SCOPED_TRACE(c.what);
        ScreenModel m = small(6, 1);
        std::string out;
        model_text(m, "above", out);
        model_line_end(m, out);
        model_text(m, "prompt", out);
        // The result is the number of rows taken off the top; cursor and cells move up by the same
        // amount, so the two lines stay adjacent.
        EXPECT_EQ(model_resize(m, c.rows, 20), c.gone);
        EXPECT_EQ(m.row, c.cursor_row);
        EXPECT_EQ(row_cells(m, c.cursor_row), "prompt");
        EXPECT_EQ(row_cells(m, c.cursor_row - 1), "above");
    }
}

// A terminal's scroll region needs at least two rows, so none is set for this window. A line feed
// on row 1 would move down into the bottom row instead of scrolling, which is why the row is
// erased and drawn again from the cells.
TEST(ScreenModelCells, AWindowOfOneRowHasNoScrollRegionAndIsDrawnAgainToScroll) {
    ScreenModel m = make_screen_model(2, 20, 1, 1);
    std::string out;
    model_start(m, out);
    EXPECT_EQ(out, "\x1b[1;1H");
    model_text(m, "first", out);
    out.clear();
    model_line_end(m, out);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[2K\x1b[1;1H");
    EXPECT_EQ(m.row, 1);
    EXPECT_EQ(row_cells(m, 1), "");
    EXPECT_EQ(out.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace korvel::console
