// What a real terminal adds around the prompt: the shell after korvel when
// the input ends, a window that changes size, a slow link, a terminal that
// cannot address the cursor, a small window, Esc typed quickly before a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/korvel_run.hpp"
#include "support/tmux_terminal.hpp"

namespace korvel::testing {
namespace {

const std::string kPrompt = "Press any key";
const std::string kPastEnd = "Input past end of file in module KORVEL   at address ";
constexpr std::size_t kAddressLength = 9;  // XXXX:XXXX

// Checks the start of the report and the shape of the address, not its digits, so a moved address
// does not fail the test. The length is compared first, which keeps the index start.size() + 4
// inside the row.
bool is_report(const std::string& row, const std::string& start) {
    return row.size() == start.size() + kAddressLength && row.compare(0, start.size(), start) == 0 &&
           row[start.size() + 4] == ':';
}

TEST(TerminalConditions, WhenTheAnswersInputEndsTheShellGoesOnAfterTheReport) {
    struct Case {
        const char* name;
        std::string input;
        std::string answer_row;
    };
    const Case cases[] = {
        {"empty input", "", kPrompt},
        {"a line feed alone, as echo gives", "\n", kPrompt},
        {"bytes and no Enter: each shown as read", "abc", kPrompt + "abc"},
        {"a refused answer, then the end", "a,b\r", kPrompt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("DOC.MTH"), "text\r\n");
        write_file(dir.file("answer"), c.input);
        TerminalRunOptions options;
        options.args = {"doc"};
        options.stdin_file = "answer";
        TerminalRun run(dir.path(), options);
        EXPECT_EQ(run.wait_for_exit(), 255);
        // The refused answer: "Redo from start" and the prompt again first.
        const int prompt_row = c.input == "a,b\r" ? 7 : 4;
        // Waiting for the shell's own prompt makes the rows below final before they are read.
        // After a prompt on row 4 the report stands on row 5 and the shell on row 6; after a
        // refused answer these are rows 7, 8 and 9.
        ASSERT_TRUE(run.wait_for_row(prompt_row + 2, "$", CursorAt{prompt_row + 2, 3})) << run.describe();
        EXPECT_EQ(run.row(3), "File DOC5.MTH created");
        EXPECT_EQ(run.row(prompt_row), c.answer_row) << run.describe();
        EXPECT_TRUE(is_report(run.row(prompt_row + 1), kPastEnd)) << run.describe();
        EXPECT_EQ(run.stty_after(), run.stty_before());
    }
}

TEST(TerminalConditions, AResizeWhileTheAnswerIsTypedRedrawsItForTheNewSize) {
    TempDir dir;
    TerminalRunOptions options;
    options.args = {"ABCDEFGH"};
    TerminalRun run(dir.path(), options);
    ASSERT_TRUE(run.wait_for_keyboard());
    const std::string answer = "forty bytes of an answer typed in full..";
    ASSERT_EQ(answer.size(), 40u);
    // The function-key line is shown first, so that the resize has to move it from row 25 to row
    // 10 as well.
    run.keys({"C-t"});
    run.type(answer);
    ASSERT_TRUE(run.wait_for_row(5, kPrompt + answer, CursorAt{5, 54})) << run.describe();

    // On 40 columns the prompt leaves room for 27 bytes of the answer; the other 13 go to row 6,
    // with the cursor after them in column 14. The key numbers come 4 columns apart instead of 8.
    run.resize(10, 40);
    // The prompt and the answer on two rows of 40; the function-key line on
    // the new bottom row.
    ASSERT_TRUE(run.wait_until([&] {
        return run.row(5) == kPrompt + answer.substr(0, 27) && run.row(6) == answer.substr(27) &&
               run.cursor() == CursorAt{6, 14} && run.row(10).rfind("1   2   3", 0) == 0;
    })) << run.describe();

    run.resize(25, 80);
    ASSERT_TRUE(run.wait_until([&] {
        return run.row(5) == kPrompt + answer && run.row(6).empty() && run.cursor() == CursorAt{5, 54} &&
               run.row(25).rfind("1       2       3", 0) == 0;
    })) << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0);
    EXPECT_TRUE(run.wait_for_row(6, "$", CursorAt{6, 3})) << run.describe();
    EXPECT_EQ(run.stty_after(), run.stty_before());
}

TEST(TerminalConditions, ACursorReportThatComesLateNeverReachesTheScreenOrTheShell) {
    struct Case {
        const char* name;
        std::string stdin_file;  // empty: the terminal
        std::string typed;       // during the wait for the report
        std::string answer;      // typed once the prompt is shown
        // What behind_relay("input") must hold after the run. Keys korvel did not read itself have
        // to be there unchanged, as in the second case, where its standard input is a file; in the
        // third it took the typed answer, so nothing is left.
        std::string shell_input;
    };
    const Case cases[] = {
        {"standard input redirected", "answer", "", "", ""},
        {"standard input redirected, keys typed meanwhile", "answer", "echo TYPED", "", "echo TYPED"},
        {"standard input the terminal", "", "", "typed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("answer"), "\r");
        TerminalRunOptions options;
        options.args = {"ABCDEFGH"};
        options.stdin_file = c.stdin_file;
        // Half a second of delay keeps the cursor report away long enough for the keys in typed to
        // arrive before it.
        options.relay_delay_ms = 500;
        TerminalRun run(dir.path(), options);
        ASSERT_TRUE(run.wait_for_keyboard());
        if (!c.typed.empty()) run.type(c.typed);
        if (!c.answer.empty()) {
            ASSERT_TRUE(run.wait_for_text(kPrompt)) << run.describe();
            run.type(c.answer);
            run.keys({"Enter"});
        }
        EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
        EXPECT_EQ(run.behind_relay("input"), c.shell_input);
        EXPECT_EQ(run.behind_relay("after"), run.behind_relay("before"));
        // No part of ESC [ row ; column R: none of korvel's texts has "[" or ";".
        for (const std::string& row : run.rows()) EXPECT_EQ(row.find_first_of("[;"), std::string::npos) << run.describe();
        EXPECT_TRUE(run.wait_for_text(kPrompt + c.answer)) << run.describe();
    }
}

TEST(TerminalConditions, ATerminalThatCannotAddressTheCursorIsSentNoControlSequences) {
    struct Case {
        const char* name;
        std::string before;
    };
    const Case cases[] = {
        {"TERM=dumb", "export TERM=dumb"},
        {"TERM empty", "export TERM="},
        {"TERM unset", "unset TERM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("DOC.MTH"), "text\r\n");
        TerminalRunOptions options;
        options.args = {"doc"};
        options.before = c.before;
        TerminalRun run(dir.path(), options);
        ASSERT_TRUE(run.wait_for_text(kPrompt)) << run.describe();
        // On a terminal with control sequences IC and C-t change the cursor's shape and draw the
        // function-key line; here neither may send an ESC byte, which the search at the end
        // checks.
        run.keys({"IC", "C-t"});
        run.type("abc");
        run.keys({"BSpace", "Home"});
        run.type("X");
        run.keys({"End"});
        run.type("d");
        // Backspace leaves ab, Home goes to the a and switches insert mode off, so X replaces the
        // a; End and d give Xbd. The cursor is in column 14 + 3 = 17.
        ASSERT_TRUE(run.wait_for_row(4, kPrompt + "Xbd", CursorAt{4, 17})) << run.describe();
        run.keys({"Enter"});
        EXPECT_EQ(run.wait_for_exit(), 0);
        EXPECT_TRUE(run.wait_for_screen({"", "", "File DOC5.MTH created", kPrompt + "Xbd", "$"}, CursorAt{5, 3}))
            << run.describe();
        EXPECT_EQ(run.sent().find('\x1b'), std::string::npos);
        EXPECT_EQ(run.stty_after(), run.stty_before());
    }
}

TEST(TerminalConditions, AnAnswerTallerThanTheWindowKeepsItsCursorInView) {
    TempDir dir;
    TerminalRunOptions options;
    options.args = {"ABCDEFGH"};
    options.rows = 4;
    options.columns = 20;
    TerminalRun run(dir.path(), options);
    ASSERT_TRUE(run.wait_for_keyboard());
    std::string answer;
    // Each pass adds a letter and nine equal digits, a000000000 to h777777777, so that the rows of
    // the answer look different and its first byte is the only a in it.
    for (int i = 0; i < 8; ++i) answer += std::string(1, static_cast<char>('a' + i)) + std::string(9, '0' + i);
    run.type(answer);  // 80 bytes: four rows, the window has three
    // The prompt takes 13 of the first 20 columns, leaving 7 bytes there; three full rows take 60
    // more. The last row thus starts at byte 67 and holds the remaining 13.
    ASSERT_TRUE(run.wait_until([&] { return run.row(3) == answer.substr(67, 13); })) << run.describe();
    run.keys({"Home"});
    // The line's first byte in view, the cursor on it.
    ASSERT_TRUE(run.wait_until([&] {
        // The first byte may be on any of rows 1 to 3, as long as the cursor is on it. The size is
        // checked before the index because the cursor may stand past a row's text, as it does
        // after End.
        const CursorAt at = run.cursor();
        return at.row >= 1 && at.row <= 3 && run.row(at.row).size() >= static_cast<std::size_t>(at.column) &&
               run.row(at.row)[static_cast<std::size_t>(at.column - 1)] == 'a';
    })) << run.describe();
    run.keys({"End"});
    ASSERT_TRUE(run.wait_until([&] { return run.row(3) == answer.substr(67, 13) && run.cursor() == CursorAt{3, 14}; }))
        << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0);
    // The line end scrolls the window: the shell on its last row.
    EXPECT_TRUE(run.wait_until([&] {
        return run.row(2) == answer.substr(67, 13) && run.row(3) == "$" && run.cursor() == CursorAt{3, 3};
    })) << run.describe();
}

// A terminal also sends ESC and a letter for Alt with that letter, so the editor must not take the
// pair as one key: Esc empties the line, and a becomes the first byte of the new one.
TEST(TerminalConditions, EscTypedJustBeforeALetterEmptiesTheLineAndKeepsTheLetter) {
    TempDir dir;
    TerminalRunOptions options;
    options.args = {"ABCDEFGH"};
    TerminalRun run(dir.path(), options);
    ASSERT_TRUE(run.wait_for_keyboard());
    run.type("xyz");
    ASSERT_TRUE(run.wait_for_row(5, kPrompt + "xyz")) << run.describe();
    run.keys({"Escape", "a"});  // in one write: the two bytes come together
    ASSERT_TRUE(run.wait_for_row(5, kPrompt + "a", CursorAt{5, 15})) << run.describe();
    EXPECT_EQ(run.bells(), 0);
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0);
}

}  // namespace
}  // namespace korvel::testing
