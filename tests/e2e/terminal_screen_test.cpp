// The console at a real terminal: what the screen shows of a run and how
// each way out leaves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/korvel_run.hpp"
#include "support/tmux_terminal.hpp"

namespace korvel::testing {
namespace {

const std::string kTooLong = "Filename too long.Maximum 7 characters.";
const std::string kRename = "Rename your file and restart the procedure.";
// These are 13 characters, so with the prompt at the start of a row the cursor waits in column 14;
// the positions expected below build on that, with rows and columns counted from 1.
const std::string kPrompt = "Press any key";
const std::string kHitAnyKey = "Hit any key to return to system";

// Eight letters are one more than the seven the message allows, so a run built from these options
// comes to the refusal and its prompt. The two helpers below add one setting each to the same run.
TerminalRunOptions refusal() {
    TerminalRunOptions options;
    options.args = {"ABCDEFGH"};
    return options;
}

TerminalRunOptions refusal_after(const std::string& before) {
    TerminalRunOptions options = refusal();
    options.before = before;
    return options;
}

TerminalRunOptions refusal_to(const std::string& stdout_file) {
    TerminalRunOptions options = refusal();
    options.stdout_file = stdout_file;
    return options;
}

// Prints rows "row1".."row24", leaving the cursor on the bottom row.
const std::string kFillToBottom = "i=1; while [ $i -le 24 ]; do echo row$i; i=$((i+1)); done";

TEST(TerminalScreen, TheRefusalOfALongNameFromAClearedScreen) {
    TempDir dir;
    TerminalRun run(dir.path(), refusal());
    ASSERT_TRUE(run.wait_for_screen({"", "", kTooLong, kRename, kPrompt}, CursorAt{5, 14})) << run.describe();

    run.type("typed");
    ASSERT_TRUE(run.wait_for_screen({"", "", kTooLong, kRename, kPrompt + "typed"}, CursorAt{5, 19}))
        << run.describe();

    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0);
    // The shell goes on at the start of the row after the program's last output.
    EXPECT_TRUE(run.wait_for_screen({"", "", kTooLong, kRename, kPrompt + "typed", "$"}, CursorAt{6, 3}))
        << run.describe();
}

TEST(TerminalScreen, StartingOnTheBottomRowScrollsTheWindowFirst) {
    TempDir dir;
    TerminalRun run(dir.path(), refusal_after(kFillToBottom));
    std::vector<std::string> expected;
    // Rows 6 to 24 are 19 rows, and the five rows of the refusal make 24. The first five rows have
    // therefore scrolled away, the prompt stands in row 24 and the bottom row, the 25th, is empty.
    for (int i = 6; i <= 24; ++i) expected.push_back("row" + std::to_string(i));
    expected.insert(expected.end(), {"", "", kTooLong, kRename, kPrompt});
    ASSERT_TRUE(run.wait_for_screen(expected, CursorAt{24, 14})) << run.describe();

    run.type("x");
    expected.back() = kPrompt + "x";
    ASSERT_TRUE(run.wait_for_screen(expected, CursorAt{24, 15})) << run.describe();

    // The line end after the answer scrolls the window again; the bottom
    // row stays empty all along.
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0);
    // One more row scrolls off the top and the shell's prompt comes in below, so the list stays at
    // 24 rows and the cursor stays in row 24.
    expected.erase(expected.begin());
    expected.push_back("$");
    EXPECT_TRUE(run.wait_for_screen(expected, CursorAt{24, 3})) << run.describe();
}

TEST(TerminalScreen, CtrlCAtThePromptBreaksAfterTheTypedTextAndWaitsForAKey) {
    TempDir dir;
    TerminalRun run(dir.path(), refusal());
    ASSERT_TRUE(run.wait_for_row(5, kPrompt, CursorAt{5, 14})) << run.describe();
    run.type("no");
    ASSERT_TRUE(run.wait_for_row(5, kPrompt + "no")) << run.describe();
    // Left puts the cursor back on the "o" before the break. The break text must still follow the
    // whole answer, giving "no*Break*" and not "n*Break*".
    run.keys({"Left", "C-c"});

    ASSERT_TRUE(run.wait_for_screen({"", "", kTooLong, kRename, kPrompt + "no*Break*", kHitAnyKey},
                                    CursorAt{6, 32}))
        << run.describe();
    // The break alone does not end the process: it waits behind the message, whose 31 characters
    // leave the cursor in column 32, until a key comes.
    EXPECT_FALSE(run.has_exited());
    EXPECT_EQ(run.press_until_exit("q"), 0);
    EXPECT_TRUE(run.wait_for_screen({"", "", kTooLong, kRename, kPrompt + "no*Break*", kHitAnyKey, "$"},
                                    CursorAt{7, 3}))
        << run.describe();
}

TEST(TerminalScreen, WithStandardOutputRedirectedTheAnswerIsShownOnTheTerminalOnly) {
    TempDir dir;
    TerminalRun run(dir.path(), refusal_to("out.txt"));
    // The prompt goes to the file here, so there is no row on the screen to wait for; the test
    // waits for the keyboard instead before it types.
    ASSERT_TRUE(run.wait_for_keyboard());
    run.type("seen");
    ASSERT_TRUE(run.wait_for_screen({"seen"}, CursorAt{1, 5})) << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0);
    EXPECT_TRUE(run.wait_for_screen({"seen", "$"}, CursorAt{2, 3})) << run.describe();
    // The finished answer and its line end reach the file too, after the prompt, and the line ends
    // there are CR LF.
    EXPECT_EQ(read_file(dir.file("out.txt")),
              "\r\n\r\n" + kTooLong + "\r\n" + kRename + "\r\n" + kPrompt + "seen\r\n");
}

TEST(TerminalScreen, ABreakWithStandardOutputRedirectedHasNoKeyWait) {
    TempDir dir;
    TerminalRun run(dir.path(), refusal_to("out.txt"));
    ASSERT_TRUE(run.wait_for_keyboard());
    run.type("ab");
    ASSERT_TRUE(run.wait_for_screen({"ab"}, CursorAt{1, 3})) << run.describe();
    run.keys({"C-c"});
    EXPECT_EQ(run.wait_for_exit(), 0);
    EXPECT_TRUE(run.wait_for_screen({"ab", "$"}, CursorAt{2, 3})) << run.describe();
    // The file has no "ab": an answer broken off is not written to it, unlike the one ended with
    // Enter in the test above. The break text follows the prompt directly and no line end comes
    // after it.
    EXPECT_EQ(read_file(dir.file("out.txt")),
              "\r\n\r\n" + kTooLong + "\r\n" + kRename + "\r\n" + kPrompt + "*Break*");
}

TEST(TerminalScreen, BytesOfARedirectedInputAreShownAsIfTyped) {
    TempDir dir;
    // Byte 1 shows as the face U+263A, byte 127 is taken as text and then removed by byte 8, and
    // the carriage return ends the answer, so "hi", the face and "!" remain.
    write_file(dir.file("keys"), "hi\x01\x7f\x08!\r");
    TerminalRunOptions options = refusal();
    options.stdin_file = "keys";
    TerminalRun run(dir.path(), options);
    EXPECT_EQ(run.wait_for_exit(), 0);
    // Byte 127 is a text byte here; byte 8 is Backspace.
    EXPECT_TRUE(run.wait_for_screen({"", "", kTooLong, kRename, kPrompt + "hi\u263a!", "$"}, CursorAt{6, 3}))
        << run.describe();
    EXPECT_EQ(run.stty_after(), run.stty_before());
}

TEST(TerminalScreen, TypedCharactersAreStoredAsTheBytesThatShowThem) {
    TempDir dir;
    TerminalRun run(dir.path(), refusal_to("out.txt"));
    ASSERT_TRUE(run.wait_for_keyboard());
    run.type("caf\u00e9 \u2591");
    // The cursor counts characters, not bytes: the six characters take nine bytes in UTF-8 but
    // leave the cursor in column 7.
    ASSERT_TRUE(run.wait_for_screen({"caf\u00e9 \u2591"}, CursorAt{1, 7})) << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0);
    const std::string out = read_file(dir.file("out.txt"));
    // In the file each character is one byte of code page 437, 0x82 for the accented e and 0xb0
    // for the shade, so six characters and CR LF make the last 8 bytes.
    EXPECT_EQ(out.substr(out.size() - 8), "caf\x82 \xb0\r\n");
}

}  // namespace
}  // namespace korvel::testing
