// What a signal that ends the process leaves in a document being written:
// every line handed to write_line before it, each once, and the document
// ending at a line end, wherever the signal arrives.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "files/files_support.hpp"
#include "files/signal_write_out.hpp"
#include "files/text_files.hpp"
#include "files/transfer.hpp"
#include "platform/ending_signal_hook.hpp"

namespace korvel::files {
namespace {

using testing::read_file;

std::string numbered(long i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(static_cast<std::size_t>(20 + i % 140), static_cast<char>('a' + i % 26));
    return line;
}

// The number of whole numbered lines the document is made of, or -1 when
// it is anything else (a line cut short, repeated or out of order).
long whole_lines(const std::string& document) {
    long count = 0;
    std::size_t at = 0;
    while (at < document.size()) {
        const std::string line = numbered(count) + "\r\n";
        if (document.compare(at, line.size(), line) != 0) return -1;
        at += line.size();
        ++count;
    }
    return count;
}

class SignalWriteOutTest : public testing::FilesTest {};

TEST_F(SignalWriteOutTest, TheLinesWaitingInTheBufferAreWrittenOutOnce) {
    open_for_appending("OUT.MTH", 1);
    open_for_appending("OTHER.MTH", 2);
    for (long i = 0; i < 100; ++i) write_line(1, std::string_view(numbered(i)));
    write_line(2, "other");
    EXPECT_EQ(read_file(path("OUT.MTH")), "");  // all of it still in the buffer
    platform::run_ending_signal_hook();
    EXPECT_EQ(whole_lines(read_file(path("OUT.MTH"))), 100);
    EXPECT_EQ(read_file(path("OTHER.MTH")), "other\r\n");
    platform::run_ending_signal_hook();  // a second signal writes nothing twice
    EXPECT_EQ(whole_lines(read_file(path("OUT.MTH"))), 100);
    // Nor does the close after it (in a test; a signal ends the process).
    close_all_channels();
    EXPECT_EQ(whole_lines(read_file(path("OUT.MTH"))), 100);
}

TEST_F(SignalWriteOutTest, APartOfALineWrittenBeforeAnotherErrorIsCompleted) {
    open_for_appending("OUT.MTH", 1);
    for (long i = 0; i < 500; ++i) write_line(1, std::string_view(numbered(i)));
    // What 512-byte transfers would have written by now: it ends inside a line.
    settle_written_lines();
    const std::string settled = read_file(path("OUT.MTH"));
    ASSERT_GT(settled.size(), 0u);
    EXPECT_EQ(settled.size() % 512, 0u);
    EXPECT_EQ(whole_lines(settled), -1);
    platform::run_ending_signal_hook();
    EXPECT_EQ(whole_lines(read_file(path("OUT.MTH"))), 500);
}

TEST_F(SignalWriteOutTest, AClosedChannelLeavesNothingForASignal) {
    open_for_appending("OUT.MTH", 1);
    write_line(1, "kept");
    close_all_channels();
    open_for_appending("NEXT.MTH", 1);  // may get the same handle
    platform::run_ending_signal_hook();
    EXPECT_EQ(read_file(path("OUT.MTH")), "kept\r\n");
    EXPECT_EQ(read_file(path("NEXT.MTH")), "");
}

// A real signal at a random moment of a long stream of write_lines (inside
// one, between two, while a host block is written out): the handler runs
// the hook and ends the child. The document is always a run of whole lines.
extern "C" void end_by_signal(int) {
    platform::run_ending_signal_hook();
    ::_exit(0);
}

TEST_F(SignalWriteOutTest, ASignalAnywhereLeavesWholeLines) {
    std::uint64_t state = 5;
    long least = -1;
    long most = -1;
    for (int round = 0; round < 24; ++round) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const long delay_us = 200 + static_cast<long>((state >> 33) % 30000);
        const std::string name = "RUN" + std::to_string(round) + ".MTH";
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            struct sigaction action {};
            action.sa_handler = &end_by_signal;
            ::sigemptyset(&action.sa_mask);
            ::sigaction(SIGALRM, &action, nullptr);
            open_for_appending(std::string_view(name), 1);
            struct itimerval timer {};
            timer.it_value.tv_usec = delay_us;
            ::setitimer(ITIMER_REAL, &timer, nullptr);
            for (long i = 0;; ++i) write_line(1, std::string_view(numbered(i)));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        const long lines = whole_lines(read_file(path(name)));
        EXPECT_GE(lines, 0) << "round " << round << ", a signal after " << delay_us << " us";
        if (least < 0 || lines < least) least = lines;
        most = std::max(most, lines);
    }
    EXPECT_LT(least, most);  // the signals came at different places
}

}  // namespace
}  // namespace korvel::files
