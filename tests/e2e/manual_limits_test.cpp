// The limits korvel(1) gives under "Limits": each longest document converts,
// and one byte (or one line) more ends the run with "Out of string space" at
// the step the manual names. When the string store changes, these figures
// and the manual change together.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

const std::string kEscape = "\x7f" "03b1";

std::string repeated(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// A run of continued lines of `piece` bytes each (before the "~"), then the
// line that ends it, `total` bytes of text in all.
std::string run_of(int piece, int total) {
    const auto whole = static_cast<std::size_t>(piece);
    std::string out = repeated(std::string(whole, 'a') + "~\r\n", total / piece);
    return out + std::string(static_cast<std::size_t>(total % piece), 'a') + "\r\n";
}

struct Limit {
    const char* what;
    int longest;                            // bytes, or lines of a run
    std::function<std::string(int)> document;
    const char* address;                    // of the report one step further
};

TEST(ManualLimits, TheLongestLinesConvertAndOneMoreRunsOutOfStringSpace) {
    const std::vector<Limit> limits = {
        {"a line without a known escape", 29466,
         [](int n) { return std::string(static_cast<std::size_t>(n), 'a') + "\r\n"; }, "017A"},
        {"a line with a known escape", 14736,
         [](int n) { return kEscape + std::string(static_cast<std::size_t>(n - 5), 'a') + "\r\n"; }, "017A"},
        {"the first line of a continued run", 19646,
         [](int n) { return std::string(static_cast<std::size_t>(n), 'a') + "~\r\nb\r\n"; }, "0145"},
        {"two long lines, one after the other (bytes each)", 19652,
         [](int n) { return repeated(std::string(static_cast<std::size_t>(n), 'a') + "\r\n", 2); }, "0112"},
        {"a run of 10-byte lines, all told", 29469, [](int n) { return run_of(10, n); }, "0145"},
        {"a run of 10,000-byte lines, all told", 29470, [](int n) { return run_of(10000, n); }, "0163"},
        {"a run of 1,000-byte lines, all told", 28999, [](int n) { return run_of(1000, n); }, "0145"},
        {"a run of 9-byte lines (lines)", 3273,
         [](int n) { return repeated("aaaaaaaaa~\r\n", n) + "b\r\n"; }, "0145"},
        {"a run of 99-byte lines ending in an escape (lines)", 198,
         [](int n) { return repeated(std::string(99, 'a') + "~\r\n", n) + kEscape + "\r\n"; }, "017A"},
    };
    for (const Limit& limit : limits) {
        {
            TempDir dir;
            write_file(dir.file("DOC.MTH"), limit.document(limit.longest));
            const RunResult r = run_korvel(dir.path(), {"doc"}, "\r");
            EXPECT_EQ(r.status, 0) << limit.what << ": " << r.out;
            EXPECT_EQ(r.out, "\r\n\r\nFile DOC5.MTH created\r\nPress any key\r\n") << limit.what;
            EXPECT_GT(read_file(dir.file("DOC5.MTH")).size(), 0u) << limit.what;
        }
        {
            TempDir dir;
            write_file(dir.file("DOC.MTH"), limit.document(limit.longest + 1));
            const RunResult r = run_korvel(dir.path(), {"doc"}, "\r");
            EXPECT_EQ(r.status, 255) << limit.what;
            EXPECT_EQ(r.out, std::string("\r\n\r\n\r\nOut of string space in module KORVEL   at address 0F2C:") +
                                 limit.address + "\r\n")
                << limit.what;
        }
    }
}

}  // namespace
}  // namespace korvel::testing
