// With both sides redirected, korvel's console output is gathered until the
// next read; a signal that ends korvel before that still writes it out.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

TEST(GatheredOutput, SignalThatEndsTheRunWritesOutWhatWasGathered) {
    // The document is a FIFO that nobody writes: korvel waits to open it,
    // after the two empty lines of its start.
    TempDir dir;
    TempDir io;
    ASSERT_EQ(::mkfifo(dir.file("F.MTH").c_str(), 0644), 0);
    write_file(io.file("cr"), "\r");
    const std::string script =
        "\"$1\" f < \"$2/cr\" > \"$2/out\" & p=$!\n"
        "i=0; until grep -q wait_for_partner /proc/$p/wchan 2>/dev/null || [ $i -ge 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
        "kill -TERM $p; wait $p; echo $? > \"$2/status\"\n";
    run_command(dir.path(), {"/bin/sh", "-c", script, "sh", korvel_binary(), io.path()}, "");
    EXPECT_EQ(read_file(io.file("status")), "143\n");
    EXPECT_EQ(read_file(io.file("out")), "\r\n\r\n");
}

}  // namespace
}  // namespace korvel::testing
