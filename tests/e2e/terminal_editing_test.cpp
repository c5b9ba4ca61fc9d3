// The answer line's keys typed at a real terminal, checked on the screen:
// the line after the prompt and where the cursor stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/korvel_run.hpp"
#include "support/tmux_terminal.hpp"

namespace korvel::testing {
namespace {

const std::string kPrompt = "Press any key";
constexpr int kPromptRow = 5;  // after the two empty rows and the two refusal messages
constexpr int kAnswerColumn = 14;

// The refusal's prompt on a cleared screen, waiting for its answer.
class TerminalEditing : public ::testing::Test {
protected:
    TerminalEditing() : run_(dir_.path(), options()) {}

    static TerminalRunOptions options() {
        TerminalRunOptions o;
        o.args = {"ABCDEFGH"};
        return o;
    }

    void SetUp() override { ASSERT_TRUE(run_.wait_for_row(kPromptRow, kPrompt, CursorAt{kPromptRow, kAnswerColumn})); }

    TempDir dir_;
    TerminalRun run_;
};

// One step: keys (tmux names) or text typed, then the answer line on the
// screen (trailing blanks do not show) with its cursor, and the bells sounded
// since the start.
struct Step {
    std::vector<std::string> keys;
    std::string text;
    std::string line;
    int cursor;
    int bells = 0;
};

TEST_F(TerminalEditing, EveryEditingKeyActsOnTheLineAndItsCursor) {
    const std::vector<Step> steps = {
        {{}, "hello world", "hello world", 11},
        {{"Home"}, "", "hello world", 0},
        {{"End"}, "", "hello world", 11},
        {{"Left"}, "", "hello world", 10},
        {{"Right"}, "", "hello world", 11},
        {{"Right"}, "", "hello world", 12},  // a blank appended at the end
        {{"C-Left"}, "", "hello world", 6},
        {{"C-Left"}, "", "hello world", 0},
        {{"C-Right"}, "", "hello world", 6},
        {{"C-Right"}, "", "hello world", 12},
        {{"BSpace"}, "", "hello world", 11},  // the appended blank goes again
        {{"Home", "BSpace"}, "", "ello world", 0},  // at the start: the byte under the cursor
        {{"DC"}, "", "llo world", 0},
        {{"End", "DC"}, "!", "llo world!", 10},  // Del at the end does nothing
        {{"Home", "C-Right", "C-End"}, "", "llo", 4},
        {{"Tab"}, "x", "llo     x", 9},  // from 4 to 8
        {{"Tab"}, "y", "llo     x       y", 17},  // from 9 to 16
        {{"Escape"}, "", "", 0},
        {{}, "abc", "abc", 3},
        {{"Home", "IC"}, "XY", "XYabc", 2},  // inserting
        {{"IC"}, "Z", "XYZbc", 3},           // overwriting again
        {{"F1"}, "!", "XYZ!c", 4},           // F1 does nothing
        {{"Up"}, "", "XYZ!c", 4, 1},         // the bell, nothing else
        {{"PPage", "Down"}, "", "XYZ!c", 4, 3},
        {{"C-a"}, "", "XYZ!\u263a", 5, 3},   // a text byte shown as its glyph
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (!step.keys.empty()) run_.keys(step.keys);
        if (!step.text.empty()) run_.type(step.text);
        ASSERT_TRUE(run_.wait_for_row(kPromptRow, kPrompt + step.line, CursorAt{kPromptRow, kAnswerColumn + step.cursor}))
            << "step " << i << "\n" << run_.describe();
        ASSERT_TRUE(run_.wait_until([&] { return run_.bells() == step.bells; }))
            << "step " << i << ": " << run_.bells() << " bells";
    }
    run_.keys({"Enter"});
    EXPECT_EQ(run_.wait_for_exit(), 0);
}

TEST_F(TerminalEditing, TheCursorShapeShowsTheInsertMode) {
    ASSERT_TRUE(run_.wait_until([&] { return run_.last_cursor_shape() == "\x1b[3 q"; }));  // overwrite: underline
    run_.keys({"IC"});
    ASSERT_TRUE(run_.wait_until([&] { return run_.last_cursor_shape() == "\x1b[1 q"; }));  // insert: block
    run_.type("ab");
    ASSERT_TRUE(run_.wait_for_row(kPromptRow, kPrompt + "ab"));
    run_.keys({"Home"});  // Home switches insert mode off
    ASSERT_TRUE(run_.wait_until([&] { return run_.last_cursor_shape() == "\x1b[3 q"; }));
    run_.keys({"Enter"});
    EXPECT_EQ(run_.wait_for_exit(), 0);
    EXPECT_TRUE(run_.wait_until([&] { return run_.last_cursor_shape() == "\x1b[0 q"; }));  // the terminal's own again
}

TEST_F(TerminalEditing, CtrlTShowsAndHidesTheFunctionKeyLine) {
    const std::string keys = "1       2       3       4       5       6       7       8       9       10";
    run_.type("ab");
    run_.keys({"C-t"});
    ASSERT_TRUE(run_.wait_for_row(25, keys, CursorAt{kPromptRow, kAnswerColumn + 2})) << run_.describe();
    EXPECT_NE(run_.rows_with_attributes().find("\x1b[7m"), std::string::npos);  // the texts' fields
    run_.keys({"C-t"});
    ASSERT_TRUE(run_.wait_for_row(25, "", CursorAt{kPromptRow, kAnswerColumn + 2})) << run_.describe();
    run_.keys({"C-t"});
    ASSERT_TRUE(run_.wait_for_row(25, keys));
    // The line is gone once the run has ended.
    run_.keys({"Enter"});
    EXPECT_EQ(run_.wait_for_exit(), 0);
    EXPECT_TRUE(run_.wait_for_row(25, "")) << run_.describe();
    EXPECT_EQ(run_.row(kPromptRow), kPrompt + "ab");
}

TEST_F(TerminalEditing, TheFunctionKeyLineStaysAcrossARedoFromStart) {
    const std::string keys = "1       2       3       4       5       6       7       8       9       10";
    run_.keys({"C-t"});
    ASSERT_TRUE(run_.wait_for_row(25, keys)) << run_.describe();
    run_.type("a,b");
    run_.keys({"Enter"});
    ASSERT_TRUE(run_.wait_for_row(8, kPrompt, CursorAt{8, kAnswerColumn})) << run_.describe();
    EXPECT_EQ(run_.row(7), "Redo from start");
    EXPECT_EQ(run_.row(25), keys);
    run_.keys({"C-t"});  // hides the line shown during the first answer
    ASSERT_TRUE(run_.wait_for_row(25, "")) << run_.describe();
    run_.keys({"Enter"});
    EXPECT_EQ(run_.wait_for_exit(), 0);
}

TEST_F(TerminalEditing, ALongAnswerContinuesOnTheNextRowsAndIsRedrawnAfterEdits) {
    std::string answer;
    for (int i = 0; i < 100; ++i) answer += static_cast<char>('0' + i % 10);
    const int first = 80 - (kAnswerColumn - 1);  // bytes on the prompt's row
    run_.type(answer);
    ASSERT_TRUE(run_.wait_for_row(kPromptRow, kPrompt + answer.substr(0, first)));
    ASSERT_TRUE(run_.wait_for_row(kPromptRow + 1, answer.substr(first), CursorAt{6, 100 - first + 1}))
        << run_.describe();

    // Removing the first byte pulls every byte after it back, across the row.
    run_.keys({"Home", "DC"});
    answer.erase(0, 1);
    ASSERT_TRUE(run_.wait_for_row(kPromptRow + 1, answer.substr(first), CursorAt{5, kAnswerColumn})) << run_.describe();
    ASSERT_EQ(run_.row(kPromptRow), kPrompt + answer.substr(0, first));

    // Inserting at the start pushes them on.
    run_.keys({"IC"});
    run_.type("AB");
    answer.insert(0, "AB");
    ASSERT_TRUE(run_.wait_for_row(kPromptRow + 1, answer.substr(first), CursorAt{5, kAnswerColumn + 2}))
        << run_.describe();
    ASSERT_EQ(run_.row(kPromptRow), kPrompt + answer.substr(0, first));

    run_.keys({"Escape"});
    ASSERT_TRUE(run_.wait_for_row(kPromptRow + 1, "", CursorAt{5, kAnswerColumn})) << run_.describe();
    ASSERT_EQ(run_.row(kPromptRow), kPrompt);
    run_.keys({"Enter"});
    EXPECT_EQ(run_.wait_for_exit(), 0);
    EXPECT_TRUE(run_.wait_for_row(kPromptRow + 1, "$", CursorAt{6, 3})) << run_.describe();
}

TEST_F(TerminalEditing, TheLineHoldsAtMost255BytesAndRefusesMoreWithTheBell) {
    std::string answer;
    for (int i = 0; i < 255; ++i) answer += static_cast<char>('a' + i % 26);
    run_.type(answer);
    // 13 + 255 cells: rows 5 to 8, the cursor after the last byte on row 8.
    ASSERT_TRUE(run_.wait_for_row(8, answer.substr(67 + 160), CursorAt{8, 29})) << run_.describe();
    EXPECT_EQ(run_.bells(), 0);

    run_.type("X");
    ASSERT_TRUE(run_.wait_until([&] { return run_.bells() == 1; }));
    run_.keys({"Home"});
    run_.type("Z");  // overwriting inside the full line still works
    ASSERT_TRUE(run_.wait_for_row(kPromptRow, kPrompt + "Z" + answer.substr(1, 66), CursorAt{5, kAnswerColumn + 1}))
        << run_.describe();
    EXPECT_EQ(run_.row(8), answer.substr(67 + 160));
    EXPECT_EQ(run_.bells(), 1);
    run_.keys({"Enter"});
    EXPECT_EQ(run_.wait_for_exit(), 0);
    EXPECT_TRUE(run_.wait_for_row(9, "$", CursorAt{9, 3})) << run_.describe();
}

TEST_F(TerminalEditing, EscThenEnterGivesTheEmptyAnswer) {
    run_.type("words");
    ASSERT_TRUE(run_.wait_for_row(kPromptRow, kPrompt + "words"));
    run_.keys({"Escape"});
    ASSERT_TRUE(run_.wait_for_row(kPromptRow, kPrompt, CursorAt{5, kAnswerColumn}));
    run_.keys({"Enter"});
    EXPECT_EQ(run_.wait_for_exit(), 0);
}

}  // namespace
}  // namespace korvel::testing
