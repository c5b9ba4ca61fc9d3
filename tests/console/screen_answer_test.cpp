/*
 * Checks how a line being typed is drawn, redrawn and finished on a modelled screen, by comparing
 * the exact bytes put into a string and the cursor the model then holds. A ScreenState carries the
 * model, the answer's anchor, the cursor shape and the function-key flag from call to call, so
 * answer_begin comes before answer_show and answer_finish. Later tests cover the function-key row,
 * the text that restores the terminal, and a plain screen edited without escape sequences.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/answer_view.hpp"
#include "console/function_line.hpp"
#include "console/screen_closing.hpp"

namespace korvel::console {
namespace {

// A 10-row, 20-column screen (window rows 1..9) with the cursor at a place.
ScreenState screen_at(int row, int column) {
    ScreenState s;
    s.model = make_screen_model(10, 20, row, column);
    return s;
}

// The text has to fit into line.bytes; the longest passed in these tests is 25 bytes. The cursor
// counts bytes from 0, so a cursor equal to the length stands after the last byte.
AnswerLine line_of(const std::string& text, int cursor, bool insert = false) {
    AnswerLine line;
    std::memcpy(line.bytes, text.data(), text.size());
    line.length = static_cast<int>(text.size());
    line.cursor = cursor;
    line.insert = insert;
    return line;
}

TEST(ScreenAnswer, TheLineRunsOnAcrossRowsFromWhereItBegan) {
    ScreenState s = screen_at(3, 15);
    std::string out;
    answer_begin(s, out);
    struct Case {
        int index;
        int row;
        int column;
    };
    // An index counts cells from the anchor and wraps at 20 columns: index 26 from column 15 is 14
    // + 26 = 40 cells past the start of row 3, two whole rows, hence row 5, column 1.
    for (const Case c : {Case{0, 3, 15}, Case{5, 3, 20}, Case{6, 4, 1}, Case{26, 5, 1}}) {
        const CellPlace cell = answer_cell(s, c.index);
        EXPECT_EQ(cell.row, c.row) << c.index;
        EXPECT_EQ(cell.column, c.column) << c.index;
    }
    // Index 6 gives another place here than in answer_cell: the end of a line that exactly fills
    // its row stays at column 21 of that row, so a line end after it leaves no empty row.
    const CellPlace after_full_row = answer_end(s, 6);
    EXPECT_EQ(after_full_row.row, 3);
    EXPECT_EQ(after_full_row.column, 21);
}

TEST(ScreenAnswer, APromptThatFilledItsRowPutsTheLineOnTheNextRow) {
    ScreenState s = screen_at(3, 1);
    std::string out;
    model_text(s.model, std::string(20, 'p'), out);
    answer_begin(s, out);
    EXPECT_EQ(s.model.row, 4);
    EXPECT_EQ(s.model.column, 1);
    answer_finish(s, AnswerLine{}, out);
    EXPECT_EQ(s.model.row, 3);  // back after the prompt: the line end then goes to row 4
    EXPECT_EQ(s.model.column, 21);
}

TEST(ScreenAnswer, EveryShowRedrawsTheWholeLineAndBlanksWhatWasRemoved) {
    ScreenState s = screen_at(2, 1);
    std::string out;
    answer_begin(s, out);
    EXPECT_EQ(out, "\x1b[3 q\x1b[2;1H");  // the overwrite shape
    out.clear();
    answer_show(s, line_of("abcd", 4), out);
    EXPECT_EQ(out, "\x1b[2;1Habcd\x1b[2;5H");
    out.clear();
    // Two bytes now stand where four were shown, so two blanks cover the old c and d. The cursor
    // is placed last, at column 1 + 1 = 2, because drawing has moved it.
    answer_show(s, line_of("ad", 1, true), out);
    EXPECT_EQ(out, "\x1b[2;1Had  \x1b[1 q\x1b[2;2H");
    EXPECT_EQ(s.shape, CursorShape::insert);
}

TEST(ScreenAnswer, ALineReachingPastTheWindowScrollsIt) {
    ScreenState s = screen_at(9, 11);
    std::string out;
    answer_begin(s, out);
    out.clear();
    answer_show(s, line_of(std::string(25, 'q'), 25), out);
    // 10 bytes on row 9, 15 on the next: the window scrolls one row, and the
    // cursor after the last byte is on row 9 again.
    EXPECT_EQ(s.answer.anchor_row, 8);
    EXPECT_EQ(s.model.row, 9);
    EXPECT_EQ(s.model.column, 16);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the scroll comes before any byte of the line is drawn.
    EXPECT_EQ(out.rfind("\x1b[9;1H\n", 0), 0u);
    EXPECT_EQ(out.find("\x1b[10;"), std::string::npos);

    // The cursor index 0 does not decide the place: finishing goes by the line's length, so what
    // is shown next cannot overwrite the answer.
    answer_finish(s, line_of(std::string(25, 'q'), 0), out);
    EXPECT_EQ(s.model.row, 9);  // right after the last byte
    EXPECT_EQ(s.model.column, 16);
    EXPECT_FALSE(s.answer.active);
}

TEST(ScreenAnswer, TheFunctionKeyLineIsDrawnOnTheBottomRow) {
    ScreenState s;
    s.model = make_screen_model(25, 80, 5, 14);
    std::string out;
    function_line_draw(s, true, out);
    EXPECT_TRUE(s.function_line);
    // Key 1 gets six reversed blanks and key 10 five, as its number takes one cell more. The
    // cursor then returns to row 5, column 14.
    EXPECT_EQ(out.rfind("\x1b[25;1H\x1b[2K1\x1b[7m      \x1b[27m 2", 0), 0u);
    EXPECT_NE(out.find(" 10\x1b[7m     \x1b[27m \x1b[5;14H"), std::string::npos);
    out.clear();
    function_line_draw(s, false, out);
    EXPECT_EQ(out, "\x1b[25;1H\x1b[2K\x1b[5;14H");
}

TEST(ScreenClosing, PutsTheTerminalBackFromEveryState) {
    struct Case {
        const char* what;
        ScreenState state;
        std::string closing;
    };
    ScreenState untouched = screen_at(10, 4);
    ScreenState at_line_start = screen_at(4, 1);
    // Set by hand, since no text passes through the model here. It tells this case from the
    // untouched screen, whose cursor goes back even to the middle of a row.
    at_line_start.model.written = true;
    ScreenState mid_row = screen_at(4, 9);
    mid_row.model.written = true;
    mid_row.shape = CursorShape::insert;
    mid_row.function_line = true;
    ScreenState answering = screen_at(4, 3);
    std::string ignored;
    answer_begin(answering, ignored);
    // The bytes fill columns 3 to 8 of row 4 while the cursor stands on the second one. Closing
    // goes by the end of the answer, so it expects row 5.
    answer_show(answering, line_of("abcdef", 1), ignored);

    // The byte 18 hex cancels an escape sequence left half sent. Resetting the scroll region with
    // ESC [ r moves the cursor home, so the final cursor position has to follow it.
    const Case cases[] = {
        {"nothing shown: the cursor where it was found", untouched, "\x18\x1b[r\x1b[10;4H"},
        {"at the start of a row", at_line_start, "\x18\x1b[r\x1b[4;1H"},
        {"in the middle of a row, with the function-key line and the insert shape", mid_row,
         "\x18\x1b[10;1H\x1b[2K\x1b[r\x1b[5;1H\x1b[0 q"},
        {"while an answer is read: after its end", answering, "\x18\x1b[r\x1b[5;1H\x1b[0 q"},
    };
    for (const Case& c : cases) {
        std::string out;
        closing_text(c.state, out);
        EXPECT_EQ(out, c.closing) << c.what;
    }
}

}  // namespace
}  // namespace korvel::console

#include "console/plain_screen.hpp"

namespace korvel::console {
namespace {

TEST(PlainScreen, AnEditNeverMovesBackAcrossAWrappedRow) {
    struct Case {
        const char* what;
        std::string before;  // as shown, the terminal's cursor at its end
        std::string text;
        int cursor;
        std::string sent;
    };
    const Case cases[] = {
        {"typed at the end: echoed", "ab", "abc", 3, "c"},
        {"one row: CR, the row again, Backspace to the cursor", "abc", "abX", 1, "\rP>abX\b\b"},
        {"one row, shorter: the rest blanked", "abc", "a", 1, "\rP>a  \b\b"},
        {"past the row, the cursor at the end: on a fresh row", "abcdefgh", "abcdefghi", 9, "i"},
        {"past the row: a fresh row and a copy of the cursor's row up to it", "abcdefghi", "abcdefghi", 2,
         "\r\nP>abcdefghi\r\nP>ab"},
        {"the cursor on the second row", "abcdefghi", "abcdefghi", 8, "\r\nP>abcdefghi\r\ngh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenState s;
        // Eight columns make the wrap easy to reach: the prompt takes two cells, so six bytes of
        // the answer fit on the first row.
        s.model = make_screen_model(10, 8, 0, 0);
        std::string out;
        plain_text(s.model, "P>", out);
        plain_answer_begin(s, out);
        AnswerLine shown = line_of(c.before, static_cast<int>(c.before.size()));
        out.clear();
        plain_answer_show(s, "P>", AnswerLine{}, shown, out);
        EXPECT_EQ(out, c.before);
        out.clear();
        plain_answer_show(s, "P>", shown, line_of(c.text, c.cursor), out);
        EXPECT_EQ(out, c.sent);
        // The column follows from prompt and cursor alone: with the cursor at 8, (2 + 8) % 8 + 1 =
        // 3, just after the copied "gh".
        EXPECT_EQ(s.model.column, (2 + c.cursor) % 8 + 1);
    }
}

}  // namespace
}  // namespace korvel::console
