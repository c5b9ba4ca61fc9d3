// Every host call of a whole run refused in turn. A clean run counts the
// calls of each kind; then, for every kind and every n up to its count, the
// run is made again with the n-th call of that kind failing, and every such
// run must end as a failure is to end: exit status 255, one report (a
// second only where the end-of-run close meets a full disk), the string
// store empty with no room left carved, no descriptor left open, and the
// output document absent, as the clearing step leaves it, or a prefix of
// the full result that ends at a line end.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>

#include "files/files_support.hpp"
#include "platform/platform.hpp"
#include "support/fault_file_system.hpp"
#include "support/korvel_run.hpp"

namespace korvel::files {
namespace {

using platform::HostCall;
using testing::CurrentDirectory;
using testing::FaultFileSystem;
using testing::file_exists;
using testing::read_file;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

constexpr char kDocument[] = "first line\r\ncontinued~\r\nand ended\r\n\x7f" "03b1 alpha\r\n\r\nlast";
constexpr char kResult[] = "first line\r\ncontinuedand ended\r\n\xe0 alpha\r\n\r\nlast\r\n";
constexpr char kReportMark[] = " in module KORVEL   at address 0F2C:";

int reports(const std::string& out) {
    int count = 0;
    for (std::size_t at = out.find(kReportMark); at != std::string::npos; at = out.find(kReportMark, at + 1)) ++count;
    return count;
}

struct Failing {
    const char* what;
    testing::Fault fault;  // call and nth filled in by the sweep
    bool disk_full;        // a second report may follow, of a full disk at the end-of-run close
};

Failing failing(const char* what, platform::HostReply reply, long long take = -1) {
    Failing f{what, {}, take >= 0};
    f.fault.reply = reply;
    f.fault.take = take;
    return f;
}

TEST(FaultSweep, EveryHostCallRefusedInTurnEndsTheRunCleanly) {
    const Failing kinds_of_failure[] = {
        failing("a failing disk", testing::host_error(EIO, HostCall::open)),
        failing("access denied", testing::refusal(platform::dos::kAccessDenied)),
        failing("no room on the disk", {}, 0),
    };
    int runs = 0;
    for (const bool old_output : {false, true}) {
        // The clean run, counting.
        std::array<int, platform::kHostCalls> counts{};
        std::string expected_output;
        {
            TempDir dir;
            write_file(dir.file("DOC.MTH"), kDocument);
            if (old_output) write_file(dir.file("DOC5.MTH"), "old\x1a" "OLD\r\n");
            FaultFileSystem counting(platform::host_file_system());
            CurrentDirectory cwd(dir.path());
            const RunResult clean = testing::run_in_process("doc", "\r", &counting);
            ASSERT_EQ(clean.status, 0) << clean.out;
            ASSERT_EQ(read_file(dir.file("DOC5.MTH")), kResult);
            for (int call = 0; call < platform::kHostCalls; ++call) counts[call] = counting.calls(static_cast<HostCall>(call));
        }
        const int descriptors = testing::open_descriptors();
        for (int call = 0; call < platform::kHostCalls; ++call) {
            const auto kind = static_cast<HostCall>(call);
            if (kind == HostCall::identity) continue;  // it has no refusal to give
            for (int nth = 1; nth <= counts[call]; ++nth) {
                for (const Failing& f : kinds_of_failure) {
                    if (f.fault.take >= 0 && kind != HostCall::write) continue;
                    TempDir dir;
                    write_file(dir.file("DOC.MTH"), kDocument);
                    if (old_output) write_file(dir.file("DOC5.MTH"), "old\x1a" "OLD\r\n");
                    FaultFileSystem faults(platform::host_file_system());
                    testing::Fault fault = f.fault;
                    fault.call = kind;
                    fault.nth = nth;
                    faults.add(fault);
                    RunResult r;
                    {
                        CurrentDirectory cwd(dir.path());
                        r = testing::run_in_process("doc", "\r", &faults);
                    }
                    ++runs;
                    const std::string where = std::string(f.what) + " at call " + std::to_string(nth) + " of kind " +
                                              std::to_string(call) + (old_output ? ", old output" : "") + ": " + r.out;
                    // A refused search for more matches only ends the search;
                    // the names are checked before the clearing open, which
                    // forms the output name again and reports a refusal
                    // itself, so the first current directory asked may fail
                    // unseen.
                    const bool search_ended = kind == HostCall::find_next && !fault.reply.critical.reported;
                    const bool asked_again = kind == HostCall::current_directory && nth == 1;
                    if (search_ended || asked_again) {
                        EXPECT_EQ(r.status, 0) << where;
                        EXPECT_EQ(read_file(dir.file("DOC5.MTH")), kResult) << where;
                        continue;
                    }
                    EXPECT_EQ(r.status, 255) << where;
                    const int reported = reports(r.out);
                    const bool second_of_a_full_disk =
                        f.disk_full && r.out.find(std::string("\r\nDisk full") + kReportMark) != std::string::npos;
                    EXPECT_TRUE(reported == 1 || (reported == 2 && second_of_a_full_disk)) << where;
                    EXPECT_EQ(r.store_live, 0) << where;
                    EXPECT_EQ(r.store_carved, 0) << where;
                    EXPECT_EQ(testing::open_descriptors(), descriptors) << where;
                    if (file_exists(dir.file("DOC5.MTH"))) {
                        const std::string output = read_file(dir.file("DOC5.MTH"));
                        const bool cleared_state = output == "XXX\r\n" || (old_output && output == "old\x1a" "OLD\r\n");
                        const bool prefix = std::string_view(kResult).starts_with(output) &&
                                            (output.empty() || output.ends_with("\r\n"));
                        EXPECT_TRUE(cleared_state || prefix) << where << " left " << ::testing::PrintToString(output);
                    }
                }
            }
        }
    }
    EXPECT_GT(runs, 50);
    std::printf("fault sweep: %d runs\n", runs);
}

}  // namespace
}  // namespace korvel::files
