#include <gtest/gtest.h>

#include <string>

#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every byte value as a document name and as an answer: an orderly end each
// time, a normal one or a report.
TEST(BadInput, EveryByteOfTheCommandTailAndTheAnswer) {
    TempDir dir;
    write_file(dir.file("A.MTH"), "a\r\n");
    for (int b = 1; b < 256; ++b) {
        const std::string name(1, static_cast<char>(b));
        const RunResult r = run_korvel(dir.path(), {name}, "\r");
        EXPECT_TRUE(r.status == 0 || r.status == 255) << b;
        EXPECT_EQ(r.out.compare(0, 4, "\r\n\r\n"), 0) << b;
        const bool normal = ends_with(r.out, "created\r\nPress any key\r\n");
        const bool reported = ends_with(r.out, "\r\n") && r.out.find(" in module KORVEL   at address 0F2C:") != std::string::npos;
        EXPECT_TRUE(normal || reported) << b << ": " << r.out;

        std::string answer(1, static_cast<char>(b));
        const RunResult a = run_korvel(dir.path(), {"a"}, answer + "\r\r");
        EXPECT_TRUE(a.status == 0 || a.status == 255) << b;
    }
}

}  // namespace
}  // namespace korvel::testing
