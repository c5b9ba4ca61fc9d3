// The terminal's modes during and after a run: keys reach the editor as
// bytes, and every way out leaves the terminal as it was found.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/korvel_run.hpp"
#include "support/tmux_terminal.hpp"

namespace korvel::testing {
namespace {

const std::string kPrompt = "Press any key";
const std::string kHitAnyKey = "Hit any key to return to system";

enum class WayOut { enter, break_and_key, signal };

struct Ending {
    const char* name;
    WayOut way;
    int signal_number;
    // As the shell reports it: 128 and the signal's number for a run ended by a signal, such as
    // 143 for SIGTERM.
    int status;
};

TEST(TerminalModes, EveryWayOutLeavesTheTerminalAsItWasFound) {
    const std::vector<Ending> endings = {
        {"normal end", WayOut::enter, 0, 0},
        {"break and key", WayOut::break_and_key, 0, 0},
        {"SIGTERM at the prompt", WayOut::signal, SIGTERM, 128 + SIGTERM},
        {"SIGHUP at the prompt", WayOut::signal, SIGHUP, 128 + SIGHUP},
        {"SIGQUIT at the prompt", WayOut::signal, SIGQUIT, 128 + SIGQUIT},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        TempDir dir;
        TerminalRun run(dir.path(), refusal_run(kScrollAfter));
        ASSERT_TRUE(run.wait_for_row(5, kPrompt, CursorAt{5, 14})) << run.describe();
        run.keys({"IC", "C-t"});  // a changed cursor shape and the function-key line to put back
        run.type("abc");
        ASSERT_TRUE(run.wait_for_row(5, kPrompt + "abc")) << run.describe();
        ASSERT_TRUE(run.wait_for_row(25, "1       2       3       4       5       6       7       8       9       10"));
        switch (ending.way) {
            case WayOut::enter:
                run.keys({"Enter"});
                break;
            case WayOut::break_and_key:
                run.keys({"C-c"});
                // The break does not end the run by itself; the run then waits for a key, so the
                // message has to show before one is pressed.
                ASSERT_TRUE(run.wait_for_row(6, kHitAnyKey)) << run.describe();
                run.press_until_exit("Enter");
                break;
            case WayOut::signal:
                ASSERT_EQ(::kill(run.korvel_pid(), ending.signal_number), 0);
                break;
        }
        EXPECT_EQ(run.wait_for_exit(), ending.status);
        EXPECT_EQ(run.stty_after(), run.stty_before());
        // Row 25 held the function-key line. The shell's prompt there, with after29 right above
        // it, shows that later output scrolls through the whole window again.
        ASSERT_TRUE(run.wait_for_row(25, "$", CursorAt{25, 3})) << run.describe();
        EXPECT_EQ(run.row(24), "after29");
        EXPECT_EQ(run.last_cursor_shape(), "\x1b[0 q");  // the terminal's own cursor shape
    }
}

TEST(TerminalModes, TheShellGoesOnOnTheRowAfterTheAnswerWhenASignalEndsThePrompt) {
    TempDir dir;
    TerminalRun run(dir.path(), refusal_run());
    ASSERT_TRUE(run.wait_for_keyboard());
    run.type("abc");
    ASSERT_TRUE(run.wait_for_row(5, kPrompt + "abc", CursorAt{5, 17})) << run.describe();
    // Moves the cursor back onto the first answer byte. If the run ended with it there, the shell
    // would write over abc; its prompt on row 6 shows that korvel goes to the next row first.
    run.keys({"Home"});
    ASSERT_TRUE(run.wait_for_row(5, kPrompt + "abc", CursorAt{5, 14})) << run.describe();
    ASSERT_EQ(::kill(run.korvel_pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait_for_exit(), 128 + SIGTERM);
    EXPECT_TRUE(run.wait_for_row(6, "$", CursorAt{6, 3})) << run.describe();
}

struct ControlStep {
    std::vector<std::string> keys;
    std::string text;
    std::string line;
    int cursor;
};

TEST(TerminalModes, SignalAndFlowControlKeysReachTheEditorAsBytes) {
    TempDir dir;
    TerminalRun run(dir.path(), refusal_run());
    // In the last step the cursor is on b, after Home and one step right. IC switches insert mode
    // on and C-j off again, so X replaces b; with inserting still on the line would start with
    // aXb.
    const std::vector<ControlStep> steps = {
        {{}, "ab", "ab", 2},
        {{"C-s"}, "", "ab\u203c", 3},                 // 19: a text byte
        {{"C-q"}, "", "ab\u203c\u25c4", 4},           // 17: a text byte
        {{"C-z"}, "", "ab\u203c\u25c4\u2192", 5},     // 26: a text byte
        {{"Home", "C-\\"}, "", "ab\u203c\u25c4\u2192", 1},  // 28: Right
        {{"IC", "C-j"}, "X", "aX\u203c\u25c4\u2192", 2},  // 10: nothing but insert mode off
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ControlStep& step = steps[i];
        if (!step.keys.empty()) run.keys(step.keys);
        if (!step.text.empty()) run.type(step.text);
        ASSERT_TRUE(run.wait_for_row(5, kPrompt + step.line, CursorAt{5, 14 + step.cursor}))
            << "step " << i << "\n" << run.describe();
    }
    EXPECT_EQ(run.bells(), 0);
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0);
}

TEST(TerminalModes, KeysTypedBeforeTheRunAreTheFirstKeysOfTheAnswer) {
    TempDir dir;
    TerminalRunOptions options = refusal_run();
    // Holds the shell back until the file typed exists, so that korvel starts only after the keys
    // are in.
    options.before = "while [ ! -e typed ]; do sleep 0.02; done";
    TerminalRun run(dir.path(), options);
    // Typed while the terminal still echoes and turns Enter into a line feed.
    run.type("early");
    run.keys({"Enter"});
    ASSERT_TRUE(run.wait_for_row(1, "early", CursorAt{2, 1})) << run.describe();
    write_file(dir.file("typed"), "");

    // No key is sent after korvel starts, so the exit shows that the early Enter ended the answer
    // even as a line feed. The echoed row above moves korvel's rows down by one, the prompt from 5
    // to 6.
    EXPECT_EQ(run.wait_for_exit(), 0);
    EXPECT_TRUE(run.wait_for_row(6, kPrompt + "early")) << run.describe();
    EXPECT_TRUE(run.wait_for_row(7, "$", CursorAt{7, 3})) << run.describe();
}

}  // namespace
}  // namespace korvel::testing
