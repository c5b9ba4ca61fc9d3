// The conversion loop over any document, on a disk in memory whose read
// calls hand the document out in pieces of chosen sizes (so that lines,
// escapes and line ends fall across the ends of the buffer anywhere) and
// that may refuse one read or write call. Two checks:
//   - the fast way for common lines against the general way: the same exit
//     status, console bytes and output document;
//   - the run against an oracle that is not the general way (the line
//     rules, the joining rule and the table's escapes put together): the
//     document it writes, and the error that a refused call, a line read
//     over the limit or a join over the string limit gives at the step that
//     met it. Where the string store runs out (which the oracle does not
//     model), the run may end with 14 instead,
//     but only when a pending line joined with a line read is long enough
//     for that, and with a document the oracle's begins with.
//
// Input: one byte for the piece sizes, one for the refused call (0: none;
// below 128 the read call of that number, else the write call of that
// number less 128), then the document, in which the bytes 0xF5 k b stand
// for (k + 1) * 128 bytes b (so that short inputs reach the store's limits).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/call_sites.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "files/channel_record.hpp"
#include "frame/error_report.hpp"
#include "support/conversion_oracle.hpp"
#include "support/disk_faults_run.hpp"

namespace {

using korvel::fuzzing::Outcome;

// A pending line and a line read no longer than this pass every demand of
// the store, whatever the converter holds beside them.
constexpr std::size_t kSureJoin = 11000;

[[noreturn]] void fail(const char* what, const Outcome& run, const korvel::fuzzing::Conversion& expected) {
    std::fprintf(stderr, "%s\n  the run: status %d, console \"%s\", %zu document bytes\n", what, run.status,
                 run.console.c_str(), run.document.size());
    std::fprintf(stderr, "  the rules: error %d, %zu document bytes, longest join %zu\n", expected.error,
                 expected.document.size(), expected.longest_join);
    std::abort();
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string report(int number, korvel::errors::CallSite site) {
    return korvel::frame::error_report(korvel::errors::RunError{number, site});
}

korvel::errors::CallSite site_of(korvel::fuzzing::Step step) {
    namespace site = korvel::convert::site;
    switch (step) {
        case korvel::fuzzing::Step::end_test: return site::kEndTest;
        case korvel::fuzzing::Step::read_line: return site::kReadLine;
        case korvel::fuzzing::Step::join_continued: return site::kJoinContinued;
        case korvel::fuzzing::Step::join_complete: return site::kJoinComplete;
    }
    return site::kEndTest;
}

bool begins(const std::string& whole, const std::string& part) { return whole.compare(0, part.size(), part) == 0; }

void check_against_the_rules(const Outcome& run, const korvel::fuzzing::Conversion& expected, bool failing_write) {
    using korvel::convert::site::kCloseAll;
    using korvel::convert::site::kWriteLine;
    using korvel::errors::kPathFileAccessError;
    const std::string read_report = expected.error == 0 ? std::string() : report(expected.error, site_of(expected.step));
    if (run.console.find("\r\nOut of string space in ") != std::string::npos) {
        if (expected.longest_join <= kSureJoin) fail("out of string space with every line short", run, expected);
        if (run.status != 255 || !begins(expected.document, run.document)) fail("out of string space: another document", run, expected);
        return;
    }
    if (failing_write && run.status != 0) {
        // The refused write is met at a write_line or at the close; or, when
        // the run meets another error first, where the lines that 512-byte
        // transfers would have written by then are written out before that
        // error is reported: at its step, which reports the refusal instead.
        const bool other_error = expected.error != 0 || expected.longest_join > kSureJoin;
        const bool reported = ends_with(run.console, report(kPathFileAccessError, kWriteLine)) ||
                              ends_with(run.console, report(kPathFileAccessError, kCloseAll)) ||
                              (other_error && run.console.find("\r\nPath/File access error in ") != std::string::npos) ||
                              (expected.error != 0 && ends_with(run.console, read_report));
        if (run.status != 255 || !reported) fail("a refused write: another report", run, expected);
        if (!begins(expected.document, run.document)) fail("a refused write: another document", run, expected);
        return;
    }
    if (expected.error != 0) {
        if (run.status != 255 || !ends_with(run.console, read_report)) fail("another report than the rules give", run, expected);
    } else if (run.status != 0) {
        fail("an error the rules do not give", run, expected);
    }
    if (run.document != expected.document) fail("another document than the rules give", run, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Pieces of a whole host block mostly, sometimes cut short anywhere.
    const std::uint8_t flags = data[0];
    korvel::fuzzing::DiskFaults faults;
    if ((flags & 3) != 0) {
        faults.pieces = {static_cast<std::size_t>(1 + (flags >> 2) * 37), std::size_t{1} << 30, static_cast<std::size_t>(1 + flags)};
    }
    const std::uint8_t refused = data[1];
    if (refused < 128) {
        faults.failing_read = refused;
    } else {
        faults.failing_write = refused - 128;
    }
    std::string document;
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] == 0xF5 && i + 2 < size) {
            document.append(static_cast<std::size_t>(data[i + 1] + 1) * 128, static_cast<char>(data[i + 2]));
            i += 2;
        } else {
            document.push_back(static_cast<char>(data[i]));
        }
    }
    const Outcome fast = korvel::fuzzing::convert_on_memory_disk(document, faults, true);
    const Outcome general = korvel::fuzzing::convert_on_memory_disk(document, faults, false);
    if (!(fast == general)) {
        std::fprintf(stderr, "the fast way: status %d, %zu console bytes, %zu document bytes\n", fast.status,
                     fast.console.size(), fast.document.size());
        std::fprintf(stderr, "the general way: status %d, %zu console bytes, %zu document bytes\n", general.status,
                     general.console.size(), general.document.size());
        std::abort();
    }
    korvel::fuzzing::ReadCalls calls;
    calls.pieces = faults.pieces;
    calls.block = korvel::files::kHostBlock;
    calls.failing = faults.failing_read;
    check_against_the_rules(fast, korvel::fuzzing::convert_by_the_rules(document, calls), faults.failing_write > 0);
    return 0;
}
