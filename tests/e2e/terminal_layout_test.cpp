// The screen's layout where the terminal is small, changes size, or cannot
// address the cursor, checked in two emulators: tmux and libvterm (which,
// like xterm, lets no Backspace cross a line wrap and refuses a scroll region
// of one row). Each case is one function run in both.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "support/korvel_run.hpp"
#include "support/tmux_terminal.hpp"
#include "support/vterm_terminal.hpp"

namespace korvel::testing {
namespace {

const std::string kPrompt = "Press any key";

struct Layout {
    std::string before;  // shell commands before korvel
    std::string term;    // "" leaves TERM as the emulator has it
    int rows = 25;
    int columns = 80;
};

// The run of `korvel doc` on a document of one line, in each emulator.
TerminalRun in_tmux(const TempDir& dir, const Layout& layout) {
    TerminalRunOptions options;
    options.args = {"doc"};
    options.before = layout.before + (layout.term.empty() ? "" : "\nexport TERM=" + layout.term);
    options.rows = layout.rows;
    options.columns = layout.columns;
    return TerminalRun(dir.path(), options);
}

VtermRun in_vterm(const TempDir& dir, const Layout& layout) {
    VtermRunOptions options;
    options.args = {"doc"};
    options.before = layout.before;
    if (!layout.term.empty()) options.term = layout.term;
    options.rows = layout.rows;
    options.columns = layout.columns;
    return VtermRun(dir.path(), options);
}

// The two tests of a case: `check` run on `korvel doc` (a document of one
// line) in tmux and in libvterm.
#define KORVEL_IN_BOTH_EMULATORS(name, layout, check)                                            \
    TEST(TerminalLayout, name##_tmux) {                                                          \
        TempDir dir;                                                                             \
        write_file(dir.file("DOC.MTH"), "text\r\n");                                             \
        TerminalRun run = in_tmux(dir, layout);                                                  \
        check(run);                                                                              \
    }                                                                                            \
    TEST(TerminalLayout, name##_libvterm) {                                                      \
        if (!vterm_available()) GTEST_SKIP() << "libvterm (libvterm-dev) was not found at build time"; \
        TempDir dir;                                                                             \
        write_file(dir.file("DOC.MTH"), "text\r\n");                                             \
        VtermRun run = in_vterm(dir, layout);                                                    \
        check(run);                                                                              \
    }

// Shrinking the window at the prompt near the bottom: the rows above it go
// up as the terminal's own scrolling takes them, and nothing is drawn over
// them.
template <class Run>
void shrink_at_the_prompt(Run& run) {
    ASSERT_TRUE(run.wait_for_row(24, kPrompt, CursorAt{24, 14})) << run.describe();
    run.type("ab");
    ASSERT_TRUE(run.wait_for_row(24, kPrompt + "ab", CursorAt{24, 16})) << run.describe();
    run.resize(15, 80);
    ASSERT_TRUE(run.wait_until([&] {
        return run.row(13) == "File DOC5.MTH created" && run.row(14) == kPrompt + "ab" && run.cursor() == CursorAt{14, 16};
    })) << run.describe();
    int created = 0;
    for (const std::string& row : run.rows()) created += row == "File DOC5.MTH created" ? 1 : 0;
    EXPECT_EQ(created, 1) << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
}

const Layout kNearTheBottom{"i=0; while [ $i -lt 20 ]; do echo line$i; i=$((i+1)); done", "", 25, 80};

KORVEL_IN_BOTH_EMULATORS(ShrinkingTheHeightAtThePromptKeepsTheRowsAboveIt, kNearTheBottom, shrink_at_the_prompt)

// An answer taller than the window: Home shows the prompt's row, the
// prompt on it, the cursor on the line's first byte.
template <class Run>
void home_in_a_tall_answer(Run& run) {
    ASSERT_TRUE(run.wait_for_row(4, kPrompt, CursorAt{4, 14})) << run.describe();
    std::string answer;
    for (int i = 0; i < 255; ++i) answer += static_cast<char>('a' + i % 26);
    run.type(answer);  // 268 cells: 9 rows of 30, the window has 7
    ASSERT_TRUE(run.wait_until([&] { return run.row(7) == answer.substr(227) && run.cursor() == CursorAt{7, 29}; }))
        << run.describe();
    run.keys({"Home"});
    ASSERT_TRUE(run.wait_until([&] {
        return run.row(1) == kPrompt + answer.substr(0, 17) && run.row(2) == answer.substr(17, 30) &&
               run.cursor() == CursorAt{1, 14};
    })) << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
}

const Layout kSmallWindow{"", "", 8, 30};

KORVEL_IN_BOTH_EMULATORS(HomeInAnAnswerTallerThanTheWindowShowsThePrompt, kSmallWindow, home_in_a_tall_answer)

// Two rows: a window of one row, too small for a scroll region; each line
// end scrolls it, so each message in turn stands alone on row 1.
template <class Run>
void two_rows(Run& run) {
    ASSERT_TRUE(run.wait_for_row(1, kPrompt, CursorAt{1, 14})) << run.describe();
    run.type("abc");
    ASSERT_TRUE(run.wait_for_row(1, kPrompt + "abc", CursorAt{1, 17})) << run.describe();
    EXPECT_EQ(run.row(2), "");
    EXPECT_EQ(run.sent().find("\x1b[1;1r"), std::string::npos);
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
}

const Layout kTwoRows{"", "", 2, 80};

KORVEL_IN_BOTH_EMULATORS(ATwoRowTerminalIsDrawnWithoutAScrollRegion, kTwoRows, two_rows)

// TERM=dumb and an answer longer than the rest of the row: editing it never
// moves back across the wrap; the cursor stands after its byte on the last
// copy of its row.
template <class Run>
void plain_long_answer(Run& run) {
    ASSERT_TRUE(run.wait_for_text(kPrompt)) << run.describe();
    run.type("abcdefghij");  // 23 cells on a row of 20
    ASSERT_TRUE(run.wait_until([&] {
        const CursorAt at = run.cursor();
        return run.row(at.row) == "hij" && run.row(at.row - 1) == kPrompt + "abcdefg" && at.column == 4;
    })) << run.describe();
    run.keys({"Left", "Left", "Left", "Left", "Left"});
    run.type("X");
    ASSERT_TRUE(run.wait_until([&] {
        const CursorAt at = run.cursor();
        return run.row(at.row) == kPrompt + "abcdeX" && at.column == 20 && run.row(at.row - 1) == "hij" &&
               run.row(at.row - 2) == kPrompt + "abcdeXg";
    })) << run.describe();
    run.keys({"End"});
    ASSERT_TRUE(run.wait_until([&] {
        const CursorAt at = run.cursor();
        return run.row(at.row) == "hij" && run.row(at.row - 1) == kPrompt + "abcdeXg" && at.column == 4;
    })) << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
    EXPECT_EQ(run.sent().find('\x1b'), std::string::npos);
}

const Layout kPlainNarrow{"", "dumb", 25, 20};

KORVEL_IN_BOTH_EMULATORS(APlainTerminalEditsALongAnswerWithoutCrossingTheWrap, kPlainNarrow, plain_long_answer)

bool is_stopped(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t after_name = stat.rfind(')');
    return after_name != std::string::npos && after_name + 2 < stat.size() && stat[after_name + 2] == 'T';
}

// Writes to the terminal as another program (the shell) would.
void write_to_terminal(const std::string& tty, const std::string& text) {
    const int fd = ::open(tty.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(write_all(fd, text));
    ::close(fd);
}

// Stopped at the prompt (SIGSTOP: korvel runs here without job control, so
// the stop signals of the terminal would not stop it), the shell's text over
// the whole screen
// and the window made 15 by 50 meanwhile, then continued: the size is taken
// again and the whole text window drawn from korvel's own picture of it.
template <class Run>
void stopped_then_continued(Run& run) {
    ASSERT_TRUE(run.wait_for_row(4, kPrompt, CursorAt{4, 14})) << run.describe();
    run.keys({"C-t"});
    run.type("abc");
    ASSERT_TRUE(run.wait_until([&] {
        return run.row(4) == kPrompt + "abc" && run.row(25).rfind("1       2", 0) == 0;
    })) << run.describe();
    const int pid = run.korvel_pid();
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(run.wait_until([&] { return is_stopped(pid); })) << run.describe();
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "shell" + std::to_string(i) + "\n";
    write_to_terminal(run.pane_tty(), lines);
    run.resize(15, 50);
    ASSERT_TRUE(run.wait_for_text("shell29")) << run.describe();
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    std::vector<std::string> expected(15);
    expected[2] = "File DOC5.MTH created";
    expected[3] = kPrompt + "abc";
    ASSERT_TRUE(run.wait_until([&] {
        std::vector<std::string> rows = run.rows();
        if (rows.size() < 15 || rows[14].rfind("1    2    3", 0) != 0) return false;
        rows.resize(15);
        rows[14].clear();
        return rows == expected && run.cursor() == CursorAt{4, 17};
    })) << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0) << run.describe();
}

const Layout kWhole{"", "", 25, 80};

KORVEL_IN_BOTH_EMULATORS(AfterAStopTheSizeIsTakenAgainAndTheWholeWindowDrawn, kWhole, stopped_then_continued)

}  // namespace
}  // namespace korvel::testing
