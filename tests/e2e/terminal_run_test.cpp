// Whole conversions run at a real terminal: the closing prompt, the error
// report with its key wait, and the break key typed while a document is
// converted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "support/korvel_run.hpp"
#include "support/tmux_terminal.hpp"

namespace korvel::testing {
namespace {

const std::string kPrompt = "Press any key";
const std::string kHitAnyKey = "Hit any key to return to system";
const std::string kNotFound = "File not found in module KORVEL   at address ";
constexpr std::size_t kAddressLength = 9;  // XXXX:XXXX

TerminalRunOptions convert(const std::string& name) {
    TerminalRunOptions options;
    options.args = {name};
    return options;
}

bool is_report(const std::string& row, const std::string& start) {
    return row.size() == start.size() + kAddressLength && row.compare(0, start.size(), start) == 0 &&
           row[start.size() + 4] == ':';
}

TEST(TerminalRun, ANormalRunFromAClearedScreen) {
    TempDir dir;
    write_file(dir.file("DOC.MTH"), "joined ~\r\nline\r\nplain\r\n");
    TerminalRun run(dir.path(), convert("doc"));
    ASSERT_TRUE(run.wait_for_screen({"", "", "File DOC5.MTH created", kPrompt}, CursorAt{4, 14})) << run.describe();
    run.type("typed");
    ASSERT_TRUE(run.wait_for_screen({"", "", "File DOC5.MTH created", kPrompt + "typed"}, CursorAt{4, 19}))
        << run.describe();
    run.keys({"Enter"});
    EXPECT_EQ(run.wait_for_exit(), 0);
    EXPECT_TRUE(run.wait_for_screen({"", "", "File DOC5.MTH created", kPrompt + "typed", "$"}, CursorAt{5, 3}))
        << run.describe();
    EXPECT_EQ(read_file(dir.file("DOC5.MTH")), "joined line\r\nplain\r\n");
    EXPECT_EQ(run.stty_after(), run.stty_before());
}

TEST(TerminalRun, AnErrorWithBothSidesAtTheConsoleIsReportedAndWaitsForAKey) {
    TempDir dir;
    TerminalRun run(dir.path(), convert("NONE"));
    ASSERT_TRUE(run.wait_for_row(6, kHitAnyKey, CursorAt{6, 32})) << run.describe();
    const std::vector<std::string> rows = run.rows();
    EXPECT_EQ(rows[0] + rows[1] + rows[2], "");  // two empty lines, then the empty line before the report
    EXPECT_TRUE(is_report(rows[3], kNotFound)) << rows[3];
    EXPECT_EQ(rows[4], "");
    EXPECT_FALSE(run.has_exited());

    EXPECT_EQ(run.press_until_exit("x"), 255);
    EXPECT_TRUE(run.wait_for_row(7, "$", CursorAt{7, 3})) << run.describe();
    EXPECT_EQ(run.stty_after(), run.stty_before());
}

TEST(TerminalRun, AnErrorWithStandardOutputRedirectedHasNoKeyWait) {
    TempDir dir;
    TerminalRunOptions options = convert("NONE");
    options.stdout_file = "out.txt";
    TerminalRun run(dir.path(), options);
    EXPECT_EQ(run.wait_for_exit(), 255);
    const std::string out = read_file(dir.file("out.txt"));
    EXPECT_EQ(out.substr(0, 6 + kNotFound.size()), "\r\n\r\n\r\n" + kNotFound);
    EXPECT_EQ(out.size(), 6 + kNotFound.size() + kAddressLength + 2);
    EXPECT_TRUE(run.wait_for_screen({"$"}, CursorAt{1, 3})) << run.describe();
}

TEST(TerminalRun, CtrlCTypedDuringTheConversionEndsTheRunAtThePromptWithTheDocumentComplete) {
    ::signal(SIGPIPE, SIG_IGN);  // a run that fails early gives a write error instead
    TempDir dir;
    // The document comes through a FIFO, so the conversion is surely under
    // way, waiting for the rest of it, when Ctrl+C is typed.
    ASSERT_EQ(::mkfifo(dir.file("BIG.MTH").c_str(), 0600), 0);
    std::string first_half;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        first_half += "line " + std::to_string(i) + " of a long document, continued ~\r\nand ended\r\n";
        expected += "line " + std::to_string(i) + " of a long document, continued and ended\r\n";
    }
    TerminalRun run(dir.path(), convert("BIG"));
    const int fifo = open_fifo_when_read(dir.file("BIG.MTH"));
    ASSERT_GE(fifo, 0);
    ASSERT_TRUE(write_all(fifo, first_half));
    ASSERT_TRUE(run.wait_for_screen({"", ""}, CursorAt{3, 1})) << run.describe();

    run.keys({"C-c"});
    // Nothing looks at the keyboard during the conversion: the key waits.
    ASSERT_TRUE(write_all(fifo, first_half));
    ::close(fifo);
    ASSERT_TRUE(run.wait_for_screen({"", "", "File BIG5.MTH created", kPrompt + "*Break*", kHitAnyKey},
                                    CursorAt{5, 32}))
        << run.describe();
    EXPECT_EQ(run.press_until_exit("x"), 0);
    EXPECT_EQ(read_file(dir.file("BIG5.MTH")), expected + expected);
}

}  // namespace
}  // namespace korvel::testing
