// The terminal changing under korvel: a resize, a stop and continue, in the
// foreground or not, on plain terminals too, at the prompt and at the key
// wait; a cursor report that comes late; keys typed while standard input is
// redirected.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/korvel_run.hpp"
#include "support/tmux_terminal.hpp"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;

// Starts korvel from a shell in a tmux terminal, disturbs that terminal, and checks that korvel
// still takes its answer and hands the terminal back in order. Each test fills TerminalRunOptions,
// starts a TerminalRun with them, and waits for a state it can observe before the next step,
// because a key or signal sent too early would meet a korvel that is not ready. The answer comes
// from the keyboard or, where standard input is redirected, through a FIFO the test writes to.
// Screen rows, cursor, exit status and terminal modes are the evidence.
const std::string kPrompt = "Press any key";
const std::string kKeyWait = "Hit any key to return to system";
// Prints shell0 to shell29. That is more lines than a window of 25 rows holds, so nothing korvel
// drew stays on it, and shell29 marks the end of the output.
const std::string kShellLines = "i=0; while [ $i -lt 30 ]; do echo shell$i; i=$((i+1)); done";

// The processor time korvel has used so far, in clock ticks.
long cpu_ticks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold blanks or parentheses, so fields
    // are counted from the last one. Two characters further on is field 3, the state, which is why
    // the loop starts at 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
    }
    return ticks;
}

// `korvel doc` on a document of one line, its standard input a FIFO the
// test writes the answer into.
TerminalRunOptions answer_from_fifo(const TempDir& dir) {
    // The run is started with "doc" and the document is DOC.MTH, so this file is what brings
    // korvel to its prompt instead of an error.
    write_file(dir.file("DOC.MTH"), "text\r\n");
    EXPECT_EQ(::mkfifo(dir.file("answer").c_str(), 0600), 0);
    TerminalRunOptions options;
    options.args = {"doc"};
    options.stdin_file = "answer";
    return options;
}

// Waits until korvel has put the terminal in its key mode.
bool wait_for_key_mode(TerminalRun& run) {
    // Any difference from the modes before the run counts. This needs nothing from the screen, so
    // it also works where standard output is redirected and no prompt appears.
    return run.wait_until([&] { return run.stty_now() != run.stty_before(); });
}

TEST(TerminalChanges, APlainTerminalTakesUpEveryChangeAndKeepsReadingKeys) {
    struct Case {
        const char* name;
        std::string before;
        bool stop;              // a stop and fg; otherwise a resize
        bool key_wait;          // at the key wait of an error; otherwise at the prompt
        bool stdout_redirected;
    };
    // Three plain settings of TERM, each with a resize and a stop, at the prompt and at the key
    // wait, make twelve cases. The last two redirect standard output; with TERM=xterm it is the
    // redirection, not the terminal type, that calls for plain output.
    const Case cases[] = {
        {"TERM=dumb, resize at the prompt", "export TERM=dumb", false, false, false},
        {"TERM empty, resize at the prompt", "export TERM=", false, false, false},
        {"TERM unset, resize at the prompt", "unset TERM", false, false, false},
        {"TERM=dumb, stop and fg at the prompt", "export TERM=dumb", true, false, false},
        {"TERM empty, stop and fg at the prompt", "export TERM=", true, false, false},
        {"TERM unset, stop and fg at the prompt", "unset TERM", true, false, false},
        {"TERM=dumb, resize at the key wait", "export TERM=dumb", false, true, false},
        {"TERM empty, resize at the key wait", "export TERM=", false, true, false},
        {"TERM unset, resize at the key wait", "unset TERM", false, true, false},
        {"TERM=dumb, stop and fg at the key wait", "export TERM=dumb", true, true, false},
        {"TERM empty, stop and fg at the key wait", "export TERM=", true, true, false},
        {"TERM unset, stop and fg at the key wait", "unset TERM", true, true, false},
        {"TERM=dumb, standard output redirected, resize", "export TERM=dumb", false, false, true},
        {"TERM=xterm, standard output redirected, resize", "export TERM=xterm", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Without the document korvel fails and reports an error, which is how a case gets to the
        // key wait.
        if (!c.key_wait) write_file(dir.file("DOC.MTH"), "text\r\n");
        TerminalRunOptions options;
        options.args = {"doc"};
        options.before = c.before;
        // A stop needs a shell with job control: without it SIGTSTP would not stop korvel, and
        // there would be no fg to continue it.
        options.job_control = c.stop;
        if (c.stdout_redirected) options.stdout_file = "out";
        TerminalRun run(dir.path(), options);
        ASSERT_TRUE(wait_for_key_mode(run)) << run.describe();
        if (c.key_wait) {
            ASSERT_TRUE(run.wait_for_text(kKeyWait)) << run.describe();
            std::this_thread::sleep_for(500ms);  // past the key wait's pause
        }
        if (c.stop) {
            // SIGTSTP, unlike SIGSTOP, can be caught, so korvel gets the chance to put the
            // terminal in order before it stops.
            ASSERT_EQ(::kill(run.korvel_pid(), SIGTSTP), 0);
            ASSERT_TRUE(run.wait_until([&] { return run.stopped(); })) << run.describe();
            run.resume();
            ASSERT_TRUE(wait_for_key_mode(run)) << run.describe();
        } else {
            run.resize(20, 60);
            // Lets the work for the resize itself finish, so that the ticks counted next are those
            // of waiting alone.
            std::this_thread::sleep_for(200ms);
            // Idle after the change: korvel waits, it does not spin.
            const long ticks = cpu_ticks(run.korvel_pid());
            std::this_thread::sleep_for(1s);
            // At the usual 100 ticks a second, 20 ticks are a fifth of the second slept; a loop
            // that spins would use close to 100.
            EXPECT_LT(cpu_ticks(run.korvel_pid()) - ticks, 20) << "busy while idle at the prompt";
        }
        if (c.key_wait) {
            // The key ends the wait and the run keeps the error's status, 255. There is no prompt
            // to answer here, so the remaining checks are skipped.
            EXPECT_EQ(run.press_until_exit("a"), 255) << run.describe();
            continue;
        }
        run.type("abc");
        run.keys({"Enter"});
        EXPECT_EQ(run.wait_for_exit(10s), 0) << run.describe();
        if (c.stdout_redirected) {
            // The whole file is compared, so a single escape sequence or a prompt written again
            // because of the resize would fail the case.
            EXPECT_EQ(read_file(dir.file("out")), "\r\n\r\nFile DOC5.MTH created\r\nPress any keyabc\r\n");
        } else {
            EXPECT_TRUE(run.wait_for_text(kPrompt + "abc")) << run.describe();
        }
        EXPECT_EQ(run.stty_after(), run.stty_before());
    }
}

TEST(TerminalChanges, AReportLateBeyondTheWaitIsReadAtTheEndAndNothingOfItReachesTheShell) {
    ::signal(SIGPIPE, SIG_IGN);
    struct Case {
        std::string name;
        int delay_ms;
        std::string typed;  // right after the question, on their way with the report
        // Has to be longer than delay_ms, so that the report has arrived before the answer ends
        // the prompt: 2000 against 300, and 1000 against 500.
        std::chrono::milliseconds run;  // from the question to the answer
        std::string answer;
    };
    std::vector<Case> cases;
    // The run lasts well past the end's own wait for the report.
    for (int attempt = 1; attempt <= 3; ++attempt) cases.push_back({"run " + std::to_string(attempt), 300, "", 2000ms, "x\r"});
    // The keys come by the end: they are read there with the report and
    // given back, never shown.
    cases.push_back({"keys typed meanwhile", 500, "echo TYPED", 1000ms, "\r"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TerminalRunOptions options = answer_from_fifo(dir);
        options.relay_delay_ms = c.delay_ms;
        TerminalRun run(dir.path(), options);
        // Opening a FIFO for reading blocks until a writer opens it as well, so this comes after
        // the start of the run and before any wait for korvel.
        const int answer = open_fifo_when_read(dir.file("answer"));
        ASSERT_GE(answer, 0);
        ASSERT_TRUE(run.wait_for_keyboard());
        if (!c.typed.empty()) run.type(c.typed);
        std::this_thread::sleep_for(c.run);
        // The answer goes through the FIFO, which leaves the terminal's input to the late report
        // and the typed keys.
        ASSERT_TRUE(write_all(answer, c.answer));
        ::close(answer);
        EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
        // What is still unread must be exactly the typed keys: nothing in the first three cases,
        // "echo TYPED" in the last. A leftover byte of the report would show up here.
        EXPECT_EQ(run.behind_relay("input"), c.typed);
        EXPECT_EQ(run.behind_relay("after"), run.behind_relay("before"));
        // A cursor report has the form ESC [ row ; column R, so either character on a row would be
        // a piece of it that was echoed.
        for (const std::string& row : run.rows()) EXPECT_EQ(row.find_first_of("[;"), std::string::npos) << run.describe();
        if (!c.typed.empty()) {
            // Waits out the full second when the test passes, to give a late echo time to appear.
            EXPECT_FALSE(run.wait_for_text("TYPED", std::chrono::seconds(1))) << run.describe();
        }
    }
}

TEST(TerminalChanges, AResizeWhileStoppedIsTakenUpAfterFg) {
    TempDir dir;
    write_file(dir.file("DOC.MTH"), "text\r\n");
    TerminalRunOptions options;
    options.args = {"doc"};
    options.job_control = true;
    TerminalRun run(dir.path(), options);
    ASSERT_TRUE(run.wait_for_keyboard());
    run.keys({"C-t"});
    // The function key line has ten fields over the width: 8 columns each at 80, and 5 each at 50,
    // which is the spacing expected after the resize.
    ASSERT_TRUE(run.wait_until([&] { return run.row(25).rfind("1       2", 0) == 0; })) << run.describe();
    ASSERT_EQ(::kill(run.korvel_pid(), SIGTSTP), 0);
    ASSERT_TRUE(run.wait_until([&] { return run.stopped(); })) << run.describe();
    // The resize must follow the confirmed stop; earlier, korvel could take it up while still
    // running, and the test would not cover what fg does.
    run.resize(15, 50);
    run.resume();
    ASSERT_TRUE(run.wait_until([&] { return run.row(15).rfind("1    2    3", 0) == 0; })) << run.describe();
    std::string letters;
    for (int i = 0; i < 70; ++i) letters += static_cast<char>('a' + i % 26);
    run.type(letters);
    // Wrapped at 50 columns: 37 letters after the prompt, 33 on the next row.
    ASSERT_TRUE(run.wait_until([&] {
        // The prompt's 13 cells and 37 letters fill the 50 columns of row 4; the other 33 letters
        // put the cursor in column 34 of row 5.
        return run.row(4) == kPrompt + letters.substr(0, 37) && run.row(5) == letters.substr(37) &&
               run.cursor() == CursorAt{5, 34};
    })) << run.describe();
    EXPECT_EQ(run.row(3), "File DOC5.MTH created");
    EXPECT_EQ(run.row(15).rfind("1    2    3", 0), 0u) << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
    EXPECT_EQ(run.stty_after(), run.stty_before());
}

TEST(TerminalChanges, FgDrawsTheWholeWindowAgainAtThePromptAndAtTheKeyWait) {
    struct Case {
        const char* name;
        bool key_wait;
    };
    for (const Case c : {Case{"at the prompt", false}, Case{"at the key wait", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.key_wait) write_file(dir.file("DOC.MTH"), "text\r\n");
        TerminalRunOptions options;
        options.args = {"doc"};
        options.job_control = true;
        // The shell writes over the whole screen while korvel is stopped.
        options.while_stopped = kShellLines;
        TerminalRun run(dir.path(), options);
        ASSERT_TRUE(run.wait_for_keyboard());
        if (c.key_wait) {
            ASSERT_TRUE(run.wait_for_text(kKeyWait)) << run.describe();
            std::this_thread::sleep_for(500ms);
        } else {
            run.type("abc");
            ASSERT_TRUE(run.wait_for_row(4, kPrompt + "abc", CursorAt{4, 17})) << run.describe();
        }
        // Taken before the stop, this picture is what the redraw after fg has to match in every
        // row.
        const std::vector<std::string> before = run.rows();
        const CursorAt cursor = run.cursor();
        ASSERT_EQ(::kill(run.korvel_pid(), SIGTSTP), 0);
        ASSERT_TRUE(run.wait_until([&] { return run.stopped(); })) << run.describe();
        // The last line must be on the screen before fg, or the shell could still be writing over
        // what korvel draws again.
        ASSERT_TRUE(run.wait_for_text("shell29")) << run.describe();
        run.resume();
        // Rows and cursor are tested together on each poll, so a half-drawn window just means
        // another try.
        ASSERT_TRUE(run.wait_until([&] { return run.rows() == before && run.cursor() == cursor; })) << run.describe();
        if (c.key_wait) {
            EXPECT_EQ(run.press_until_exit("a"), 255) << run.describe();
        } else {
            run.keys({"Enter"});
            EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
        }
        EXPECT_EQ(run.stty_after(), run.stty_before());
    }
}

TEST(TerminalChanges, AnEndingSignalInTheBackgroundLeavesTheShellsTerminalAsItIs) {
    TempDir dir;
    TerminalRunOptions options = refusal_run("");
    options.job_control = true;
    options.resume_in_background = true;
    // The shell's own modes, other than those korvel found at start.
    options.while_stopped = "stty erase '^H'";
    TerminalRun run(dir.path(), options);
    ASSERT_TRUE(run.wait_for_keyboard());
    run.type("ab");
    ASSERT_TRUE(run.wait_for_row(5, kPrompt + "ab", CursorAt{5, 16})) << run.describe();
    ASSERT_EQ(::kill(run.korvel_pid(), SIGTSTP), 0);
    ASSERT_TRUE(run.wait_until([&] { return run.stopped(); })) << run.describe();
    run.resume();
    ASSERT_TRUE(run.wait_until([&] { return run.resumed(); })) << run.describe();
    // Lets the shell's own output about the background job settle; text arriving after the cursor
    // is noted would move it and fail the last check.
    std::this_thread::sleep_for(300ms);
    const std::string modes = run.stty_now();
    // Makes sure the shell's modes really differ from those at the start. If they were equal,
    // korvel putting back its saved modes would go unnoticed.
    ASSERT_NE(modes, run.stty_before());
    const CursorAt cursor = run.cursor();
    ASSERT_EQ(::kill(run.korvel_pid(), SIGTERM), 0);
    // The shell reports death by a signal as 128 plus its number, 143 for SIGTERM.
    EXPECT_EQ(run.wait_for_exit(), 128 + SIGTERM) << run.describe();
    EXPECT_EQ(run.stty_after(), modes);
    EXPECT_EQ(run.cursor(), cursor) << run.describe();
}

TEST(TerminalChanges, KeysTypedWhileStandardInputIsRedirectedWaitUnshownForTheShell) {
    ::signal(SIGPIPE, SIG_IGN);
    TempDir dir;
    TerminalRunOptions options = answer_from_fifo(dir);
    // Runs in the same shell after korvel: read takes the line typed during the run, and the
    // prefix got: shows that it came through whole.
    options.after = "read line; echo \"got:$line\"";
    TerminalRun run(dir.path(), options);
    const int answer = open_fifo_when_read(dir.file("answer"));
    ASSERT_GE(answer, 0);
    ASSERT_TRUE(run.wait_for_row(4, kPrompt)) << run.describe();
    run.type("echo typed");
    // Enter completes the line, so that the read after the run returns without another key.
    run.keys({"Enter"});
    std::this_thread::sleep_for(300ms);
    // The prompt's row is unchanged although the keys have been sent: korvel does not take them as
    // its answer and the terminal does not echo them.
    EXPECT_EQ(run.row(4), kPrompt) << run.describe();
    ASSERT_TRUE(write_all(answer, "x\r"));
    ::close(answer);
    EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
    ASSERT_TRUE(run.wait_for_text("got:echo typed")) << run.describe();
    // Shown once: by the shell that read them, never by the terminal's echo.
    int shown = 0;
    // The row got:echo typed contains the text as well and is the one expected match; an echo by
    // the terminal would make it two.
    for (const std::string& row : run.rows()) shown += row.find("echo typed") != std::string::npos ? 1 : 0;
    EXPECT_EQ(shown, 1) << run.describe();
    // The x from the FIFO is shown after the prompt like a typed answer, with none of the
    // keyboard's text mixed in.
    EXPECT_EQ(run.row(4), kPrompt + "x") << run.describe();
    EXPECT_EQ(run.stty_after(), run.stty_before());
}

}  // namespace
}  // namespace korvel::testing
