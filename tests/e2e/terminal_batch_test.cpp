// korvel-all with its standard error on a real terminal (a private tmux
// server): the progress line rewritten in place and gone at the end, only
// the summary left; Ctrl+C typed at the terminal during a long batch.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch_support.hpp"
#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

// tmux with the arguments as they are (no shell between), on the test's
// own server; what it writes to standard output.
std::string tmux_on(const std::string& socket, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec tmux -L \"$0\" \"$@\"", socket};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command("/", argv, "").out;
}

// korvel-all run by a shell on a tmux pane, standard output to a file,
// standard error the terminal. The shell survives Ctrl+C (a trap of its
// own, which its children do not inherit) and records the exit status.
class BatchOnTerminal {
public:
    BatchOnTerminal(const std::string& dir, const std::vector<std::string>& args)
        : socket_("korvel-batch-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++)) {
        if (run_command("/", {"/bin/sh", "-c", "command -v tmux"}, "").status != 0) {
            throw std::runtime_error("tmux not found on PATH: the terminal tests run korvel-all in tmux");
        }
        // run.sh SOCKET IO DIR PROGRAM ARGS...: what the pane shows is kept
        // in IO/sent (a temporary directory's path holds no quote).
        const std::string script =
            "socket=$1 io=$2 dir=$3; shift 3\n"
            "trap : INT\n"
            "tmux -L \"$socket\" pipe-pane -O \"cat > '$io/sent'\" || exit 1\n"
            "cd \"$dir\" || exit 1\n"
            "\"$@\" > \"$io/out\"\n"
            "echo $? > \"$io/part\"\n"
            "mv \"$io/part\" \"$io/status\"\n"
            "cd / && exec sleep 100000\n";
        write_file(io_.file("run.sh"), script);
        std::vector<std::string> start = {"-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "10", "sh",
                                          io_.file("run.sh"), socket_, io_.path(), dir, KORVEL_ALL_SCRIPT};
        start.insert(start.end(), args.begin(), args.end());
        tmux(start);
        tmux({"set-option", "-g", "status", "off"});
    }
    ~BatchOnTerminal() { tmux({"kill-server"}); }
    BatchOnTerminal(const BatchOnTerminal&) = delete;
    BatchOnTerminal& operator=(const BatchOnTerminal&) = delete;

    std::string tmux(const std::vector<std::string>& args) { return tmux_on(socket_, args); }

    bool wait_until(const std::function<bool()>& ready) {
        for (int i = 0; i < 3000; ++i) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string status() { return read_file(io_.file("status")); }
    std::string out() { return read_file(io_.file("out")); }
    std::string sent() { return read_file(io_.file("sent")); }
    // The screen's rows that are not empty, trailing blanks removed.
    std::vector<std::string> screen() {
        std::vector<std::string> rows;
        std::string text = tmux({"capture-pane", "-p"});
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string row = text.substr(start, end - start);
            row.erase(row.find_last_not_of(' ') + 1);
            if (!row.empty()) rows.push_back(row);
            start = end + 1;
        }
        return rows;
    }

private:
    static inline int counter_ = 0;
    TempDir io_;
    std::string socket_;
};

const std::string kDocument = "Period~\r\n T = 2\x7f" "03c0~\r\n\x7f" "03b1 stays\r\n\r\nlast\r\n";

void make_documents(const TempDir& dir, int count) {
    std::filesystem::create_directory(dir.file("docs"));
    for (int i = 0; i < count; ++i) write_file(dir.file("docs/D" + std::to_string(1000 + i) + "X.MTH"), kDocument);
}

TEST(TerminalBatch, ProgressLineLeavesOnlyTheSummary) {
    TempDir dir;
    make_documents(dir, 200);
    BatchOnTerminal run(dir.path(), {"-j", "2", "docs"});
    ASSERT_TRUE(run.wait_until([&] { return !run.status().empty(); }));
    EXPECT_EQ(run.status(), "0\n");
    EXPECT_TRUE(run.wait_until([&] { return run.screen().size() == 1; }));
    EXPECT_EQ(run.screen(), (std::vector<std::string>{"200 documents: 200 converted, 0 failed"}));
    // The progress line was there, rewritten in place with a CR, and no
    // control sequence was sent.
    const std::string sent = run.sent();
    EXPECT_NE(sent.find(" of 200, 0 failed"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r1"), std::string::npos) << sent;
    EXPECT_EQ(sent.find('\x1b'), std::string::npos) << sent;
    const std::string out = run.out();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 200);
}

// Ctrl+C during a batch of 1,000 documents, four at a time.
TEST(TerminalBatch, CtrlCFinishesTheRunsUnderWayAndEndsWithTheSummary) {
    TempDir dir;
    make_documents(dir, 1000);
    BatchOnTerminal run(dir.path(), {"-j", "4", "docs"});
    ASSERT_TRUE(run.wait_until([&] {
        const std::string out = run.out();
        return std::count(out.begin(), out.end(), '\n') >= 20;
    }));
    run.tmux({"send-keys", "C-c"});
    ASSERT_TRUE(run.wait_until([&] { return !run.status().empty(); }));
    EXPECT_EQ(run.status(), "130\n");

    const std::string out = run.out();
    const auto lines = std::count(out.begin(), out.end(), '\n');
    EXPECT_LT(lines, 1000);
    EXPECT_TRUE(run.wait_until([&] { return run.screen().size() == 1; }));
    EXPECT_EQ(run.screen(), (std::vector<std::string>{"1,000 documents: " + std::to_string(lines) + " converted, 0 failed, " +
                                                       std::to_string(1000 - lines) + " not started"}));
    // Every document converted whole or not at all; no korvel left.
    const std::string whole = [&] {
        TempDir alone;
        write_file(alone.file("D.MTH"), kDocument);
        run_korvel(alone.path(), {"d"}, "\r");
        return read_file(alone.file("D5.MTH"));
    }();
    long made = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::string output = dir.file("docs/D" + std::to_string(1000 + i) + "X5.MTH");
        if (!file_exists(output)) continue;
        ++made;
        EXPECT_EQ(read_file(output), whole) << output;
    }
    EXPECT_EQ(made, lines);
    EXPECT_EQ(processes_in(dir.path()), 0);
}

}  // namespace
}  // namespace korvel::testing
