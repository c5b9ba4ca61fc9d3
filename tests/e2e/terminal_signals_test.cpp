// Signals from outside while korvel runs at a real terminal: every signal
// that ends the process puts the terminal back first and ends it by the same
// signal, also with the output stopped; a stop and continue gives the
// terminal back to the shell and takes it again; a signal during a
// conversion leaves the document with every complete line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "support/korvel_run.hpp"
#include "support/tmux_terminal.hpp"

namespace korvel::testing {
namespace {

const std::string kPrompt = "Press any key";
TEST(TerminalSignals, EverySignalThatEndsTheProcessPutsTheTerminalBackFirst) {
    struct Case {
        const char* name;
        int signal_number;
    };
    const Case cases[] = {
        {"USR1", SIGUSR1}, {"USR2", SIGUSR2},     {"ALRM", SIGALRM}, {"XCPU", SIGXCPU},
        {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"ABRT", SIGABRT}, {"SEGV sent", SIGSEGV},
        {"real-time", SIGRTMIN + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TerminalRun run(dir.path(), refusal_run(kScrollAfter));
        ASSERT_TRUE(run.wait_for_row(5, kPrompt, CursorAt{5, 14})) << run.describe();
        run.keys({"IC", "C-t"});  // a cursor shape and the function-key line to put back
        run.type("abc");
        ASSERT_TRUE(run.wait_for_row(25, "1       2       3       4       5       6       7       8       9       10"));
        ASSERT_EQ(::kill(run.korvel_pid(), c.signal_number), 0);
        EXPECT_EQ(run.wait_for_exit(), 128 + c.signal_number);
        EXPECT_EQ(run.stty_after(), run.stty_before());
        // The scroll region is the whole screen again: the shell reaches the
        // bottom row.
        ASSERT_TRUE(run.wait_for_row(25, "$", CursorAt{25, 3})) << run.describe();
        EXPECT_EQ(run.row(24), "after29");
        EXPECT_EQ(run.last_cursor_shape(), "\x1b[0 q");
    }
}

TEST(TerminalSignals, TermEndsKorvelWhileTheTerminalsOutputIsStopped) {
    ::signal(SIGPIPE, SIG_IGN);
    TempDir dir;
    // Standard input from a FIFO: the terminal keeps its flow control, so
    // Ctrl+S stops its output.
    ASSERT_EQ(::mkfifo(dir.file("answer").c_str(), 0600), 0);
    TerminalRunOptions options = refusal_run(kScrollAfter);
    options.stdin_file = "answer";
    TerminalRun run(dir.path(), options);
    const int answer = open_fifo_when_read(dir.file("answer"));
    ASSERT_GE(answer, 0);
    ASSERT_TRUE(run.wait_for_row(5, kPrompt, CursorAt{5, 14})) << run.describe();
    run.keys({"C-s"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto sent_at = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(run.korvel_pid(), SIGTERM), 0);
    // Without output going on, the end must not wait for it.
    EXPECT_EQ(run.wait_for_exit(std::chrono::seconds(20)), 128 + SIGTERM) << run.describe();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent_at);
    RecordProperty("milliseconds_to_end", static_cast<int>(took.count()));
    EXPECT_EQ(run.stty_after(), run.stty_before());
    // The output was started again for the screen's own bytes: the whole
    // screen scrolls again, the shell's mark on the bottom row.
    EXPECT_TRUE(run.wait_for_row(25, "$", CursorAt{25, 3})) << run.describe();
    ::close(answer);
}

// Changes the terminal's modes as a shell does when it has the terminal.
void set_shell_modes(TerminalRun& run) {
    ASSERT_EQ(std::system(("stty icanon echo icrnl isig < " + run.pane_tty()).c_str()), 0);
}

TEST(TerminalSignals, AfterStopAndContinueTheAnswerCanBeTypedAndEnded) {
    TempDir dir;
    TerminalRun run(dir.path(), refusal_run());
    ASSERT_TRUE(run.wait_for_keyboard());
    run.type("ab");
    ASSERT_TRUE(run.wait_for_row(5, kPrompt + "ab", CursorAt{5, 16})) << run.describe();
    ASSERT_EQ(::kill(run.korvel_pid(), SIGSTOP), 0);
    set_shell_modes(run);
    ASSERT_EQ(::kill(run.korvel_pid(), SIGCONT), 0);
    // Typed, and Enter as the terminal sends it: CR, which the shell's modes
    // would turn into a line feed.
    run.type("cd");
    ASSERT_TRUE(run.wait_for_row(5, kPrompt + "abcd", CursorAt{5, 18})) << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
    EXPECT_EQ(run.stty_after(), run.stty_before());
    EXPECT_TRUE(run.wait_for_row(6, "$", CursorAt{6, 3})) << run.describe();
}

TEST(TerminalSignals, AStopFromJobControlGivesTheTerminalBackAndFgTakesItAgain) {
    struct Case {
        const char* name;
        int signal_number;
    };
    for (const Case c : {Case{"TSTP", SIGTSTP}, Case{"TTIN", SIGTTIN}, Case{"TTOU", SIGTTOU}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TerminalRunOptions options = refusal_run();
        options.job_control = true;
        TerminalRun run(dir.path(), options);
        ASSERT_TRUE(run.wait_for_keyboard());
        run.keys({"IC", "C-t"});
        run.type("ab");
        ASSERT_TRUE(run.wait_for_row(5, kPrompt + "ab", CursorAt{5, 16})) << run.describe();
        ASSERT_EQ(::kill(run.korvel_pid(), c.signal_number), 0);
        ASSERT_TRUE(run.wait_until([&] { return run.stopped(); })) << run.describe();
        // Stopped: the shell has the terminal as it was before korvel.
        EXPECT_EQ(run.stty_now(), run.stty_before());
        EXPECT_EQ(run.last_cursor_shape(), "\x1b[0 q");
        EXPECT_EQ(run.row(25), "");
        run.resume();
        ASSERT_TRUE(run.wait_for_row(25, "1       2       3       4       5       6       7       8       9       10"))
            << run.describe();
        run.type("cd");
        ASSERT_TRUE(run.wait_for_row(5, kPrompt + "abcd", CursorAt{5, 18})) << run.describe();
        EXPECT_EQ(run.last_cursor_shape(), "\x1b[1 q");  // insert mode, as before the stop
        run.keys({"Enter"});
        EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
        EXPECT_EQ(run.stty_after(), run.stty_before());
    }
}

TEST(TerminalSignals, ASignalDuringAConversionLeavesTheDocumentWithEveryCompleteLine) {
    ::signal(SIGPIPE, SIG_IGN);
    struct Case {
        const char* name;
        int signal_number;
    };
    for (const Case c : {Case{"TERM", SIGTERM}, Case{"HUP", SIGHUP}, Case{"QUIT", SIGQUIT}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The document comes through a FIFO that stays open, so the
        // conversion is surely under way when the signal comes.
        ASSERT_EQ(::mkfifo(dir.file("BIG.MTH").c_str(), 0600), 0);
        std::string written;
        std::string expected;
        for (int i = 0; i < 20000; ++i) {
            written += "line " + std::to_string(i) + " of a long document, continued ~\r\nand ended\r\n";
            expected += "line " + std::to_string(i) + " of a long document, continued and ended\r\n";
        }
        TerminalRunOptions options;
        options.args = {"BIG"};
        TerminalRun run(dir.path(), options);
        const int fifo = open_fifo_when_read(dir.file("BIG.MTH"));
        ASSERT_GE(fifo, 0);
        ASSERT_TRUE(write_all(fifo, written));
        // And half a line more, which must not reach the document.
        ASSERT_TRUE(write_all(fifo, "half a li"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(::kill(run.korvel_pid(), c.signal_number), 0);
        EXPECT_EQ(run.wait_for_exit(), 128 + c.signal_number);
        ::close(fifo);
        const std::string document = read_file(dir.file("BIG5.MTH"));
        const bool prefix_at_line_end = expected.compare(0, document.size(), document) == 0 &&
                                        (document.empty() || document.back() == '\n');
        EXPECT_TRUE(prefix_at_line_end) << document.size() << " of " << expected.size() << " bytes";
        // Every line read before the signal was handed on to be written.
        EXPECT_EQ(document.size(), expected.size());
        EXPECT_EQ(run.stty_after(), run.stty_before());
        EXPECT_TRUE(run.wait_for_row(3, "$", CursorAt{3, 3})) << run.describe();
    }
}

}  // namespace
}  // namespace korvel::testing
