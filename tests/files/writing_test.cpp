// Where a disk's end shows itself. The layer writes large host blocks, but a
// document that meets the disk's end must end the run as 512-byte transfers
// would: "Disk full" at the write_line whose transfer the disk could not
// take (or at the close), and the document holding the same bytes. A file
// size limit gives a disk's end to the byte; a literal 512-byte writer says
// what must happen.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "errors/call_site.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "files/channel_record.hpp"
#include "files/files_support.hpp"
#include "files/text_files.hpp"
#include "files/transfer.hpp"

namespace korvel::files {
namespace {

using testing::read_file;

constexpr long long kNoLimit = -1;

// What a writer of 512-byte transfers does with the lines on a disk that
// takes `capacity` bytes: the operation whose write call comes up short
// (write_line i, or lines.size() for the close; -1 for none) and the bytes
// that the document then holds.
struct TransferOutcome {
    int failed_at = -1;
    std::string document;
    bool operator==(const TransferOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TransferOutcome& o) {
    return out << "failed at " << o.failed_at << ", " << o.document.size() << " bytes";
}

TransferOutcome literal_transfers(const std::vector<std::string>& lines, std::size_t count, long long capacity,
                                  bool close) {
    TransferOutcome outcome;
    std::string buffer;
    auto call = [&](const std::string& bytes) {
        const long long room = capacity < 0 ? static_cast<long long>(bytes.size())
                                            : std::max(0LL, capacity - static_cast<long long>(outcome.document.size()));
        const std::size_t took = std::min(bytes.size(), static_cast<std::size_t>(room));
        outcome.document += bytes.substr(0, took);
        return took == bytes.size();
    };
    // The bytes go one by one into the buffer; a byte that finds it full
    // has it written first; once it was emptied inside the text, 512 bytes
    // or more of the text that remain go out in one call.
    auto put = [&](const std::string& bytes, bool text) {
        for (std::size_t k = 0; k < bytes.size();) {
            if (buffer.size() == 512) {
                if (!call(buffer)) return false;
                buffer.clear();
                if (text && bytes.size() - k >= 512) return call(bytes.substr(k));
            }
            buffer.push_back(bytes[k++]);
        }
        return true;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (!put(lines[i], true) || !put("\r\n", false)) {
            outcome.failed_at = static_cast<int>(i);
            return outcome;
        }
    }
    if (close && !buffer.empty() && !call(buffer)) outcome.failed_at = static_cast<int>(count);
    return outcome;
}

// A limit on the size of the files this process writes, with the signal
// that passing it would send ignored, for the lifetime of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previous_signal_ = ::signal(SIGXFSZ, SIG_IGN);
        if (bytes >= 0) {
            struct rlimit limit = previous_;
            limit.rlim_cur = static_cast<rlim_t>(bytes);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previous_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit previous_ {};
    sighandler_t previous_signal_ = SIG_DFL;
};

errors::CallSite site_of(std::size_t line) { return errors::CallSite{errors::kConverterSegment, static_cast<std::uint16_t>(line)}; }

class WritingTest : public testing::FilesTest {
protected:
    // Writes the first `count` lines to a new document on a disk that ends
    // after `capacity` bytes, each write_line from a call site of its own;
    // then closes (or, without `close`, writes out only what 512-byte
    // transfers would have written by then). What the layer did.
    TransferOutcome layer_transfers(const std::vector<std::string>& lines, std::size_t count, long long capacity,
                                    bool close) {
        ::unlink(path("OUT.MTH").c_str());
        TransferOutcome outcome;
        open_for_appending("OUT.MTH", 1);
        {
            FileSizeLimit limit(capacity);
            try {
                for (std::size_t i = 0; i < count; ++i) {
                    errors::set_call_site(site_of(i));
                    write_line(1, std::string_view(lines[i]));
                }
                errors::set_call_site(site_of(count));
                if (close) {
                    close_all_channels();
                } else {
                    settle_written_lines();
                }
            } catch (const errors::RunError& error) {
                EXPECT_EQ(error.number, errors::kDiskFull);
                outcome.failed_at = error.site.offset;
            }
        }
        outcome.document = read_file(path("OUT.MTH"));  // before the rest waiting is written
        close_all_channels();
        return outcome;
    }
};

std::vector<std::string> random_lines(std::uint32_t seed, std::size_t count) {
    std::uint64_t state = seed;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    };
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pick = next() % 100;
        const std::size_t length = pick < 80 ? next() % 120 : pick < 95 ? 400 + next() % 800 : 3000 + next() % 40000;
        std::string line(length, '\0');
        for (char& c : line) c = static_cast<char>('a' + next() % 26);
        if (!line.empty()) line[0] = static_cast<char>('A' + i % 26);
        lines.push_back(line);
    }
    return lines;
}

// Disk ends at and around transfer and host block boundaries and at random
// places, for lines short and long (a long one goes out in a call of its
// own): the same report and the same bytes as 512-byte transfers.
TEST_F(WritingTest, AFullDiskEndsTheRunWhere512ByteTransfersMeetIt) {
    const std::vector<std::string> lines = random_lines(7, 900);
    std::size_t total = 0;
    for (const std::string& line : lines) total += line.size() + 2;
    std::vector<long long> capacities = {0, 1, 2, 511, 512, 513, 1023, 1024, 4096, 40000};
    for (long long block = 1; block <= 3; ++block) {
        for (long long d = -2; d <= 2; ++d) capacities.push_back(block * static_cast<long long>(kHostBlock) + d);
    }
    std::uint64_t state = 99;
    for (int i = 0; i < 40; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        capacities.push_back(static_cast<long long>((state >> 20) % (total + 2000)));
    }
    capacities.push_back(static_cast<long long>(total));
    capacities.push_back(kNoLimit);
    for (const long long capacity : capacities) {
        EXPECT_EQ(layer_transfers(lines, lines.size(), capacity, true), literal_transfers(lines, lines.size(), capacity, true))
            << "a disk of " << capacity << " bytes";
    }
}

// Lines placed against the 512-byte transfers' edges, every disk end from
// none to past the document: a buffer filled exactly by a line is written
// only when the next byte arrives; a CR LF split by it; a text of 512 bytes
// or more going out in a call of its own once the buffer was emptied; a
// disk that ends exactly where a call ends takes that call.
TEST_F(WritingTest, AtTheTransfersEdgesEveryDiskEnd) {
    auto text = [](std::size_t n, char c) { return std::string(n, c); };
    const std::vector<std::vector<std::string>> documents = {
        {text(510, 'a'), "x", text(510, 'b'), ""},
        {text(509, 'a'), "y", text(1021, 'c')},
        {text(600, 'a'), text(1200, 'b'), "z"},
        {text(300, 'a'), text(1200, 'b'), text(212, 'c'), text(2000, 'd')},
        {"", "", text(1534, 'e'), "f"},
    };
    for (const auto& lines : documents) {
        std::size_t total = 0;
        for (const std::string& line : lines) total += line.size() + 2;
        for (long long capacity = 0; capacity <= static_cast<long long>(total) + 1; ++capacity) {
            EXPECT_EQ(layer_transfers(lines, lines.size(), capacity, true),
                      literal_transfers(lines, lines.size(), capacity, true))
                << lines.size() << " lines of " << total << " bytes, a disk of " << capacity << " bytes";
        }
    }
}

// Before another error is reported, what 512-byte transfers would have
// written by then is written out, so that a disk whose end they met is
// reported first, at the write_line that met it; when they met nothing,
// the rest waits for the close as with them.
TEST_F(WritingTest, WhatTransfersWouldHaveWrittenGoesOutBeforeAnotherError) {
    const std::vector<std::string> lines = random_lines(11, 400);
    for (const std::size_t count : {std::size_t{3}, std::size_t{150}, std::size_t{399}}) {
        for (const long long capacity : {0LL, 700LL, 5000LL, 60000LL, static_cast<long long>(kHostBlock) - 1}) {
            const TransferOutcome expected = literal_transfers(lines, count, capacity, false);
            EXPECT_EQ(layer_transfers(lines, count, capacity, false), expected)
                << count << " lines, a disk of " << capacity << " bytes";
        }
    }
}

// The layer writes whole pages where it can: what reaches the document is
// every line, in order, across many host blocks.
TEST_F(WritingTest, LinesOfEveryLengthReachTheDocumentInOrder) {
    const std::vector<std::string> lines = random_lines(3, 3000);
    const TransferOutcome written = layer_transfers(lines, lines.size(), kNoLimit, true);
    EXPECT_EQ(written.failed_at, -1);
    std::string expected;
    for (const std::string& line : lines) expected += line + "\r\n";
    EXPECT_TRUE(written.document == expected) << written.document.size() << " bytes of " << expected.size();
}

// Short lines counted at once give the count and the rows of the log that
// counting them one by one gives, from every fill of the 512-byte buffer
// (empty, full, just short of full) and for lines that end on a transfer
// boundary, cross one, or cross many together.
TEST(CommitShortLinesTest, CountsAsTheLinesOneByOne) {
    const std::vector<int> fills = {0, 1, 100, 510, 511, 512};
    const std::vector<std::vector<int>> line_sets = {
        {0}, {510}, {1, 509}, {78, 78, 78, 78, 78, 78, 78, 78}, {510, 510, 510, 0, 0, 7}, {300, 212, 512 - 2, 44},
    };
    const errors::CallSite site{0x1234, 0x56};
    for (const int fill : fills) {
        for (const std::vector<int>& lengths : line_sets) {
            ChannelRecord one_by_one, at_once;
            one_by_one.model = std::make_unique<TransferModel>();
            at_once.model = std::make_unique<TransferModel>();
            TransferCount by_lines{fill, 4096, 3}, together{fill, 4096, 3};
            std::size_t bytes = 0;
            for (const int length : lengths) {
                commit_lines(one_by_one, by_lines, static_cast<std::size_t>(length), site);
                bytes += static_cast<std::size_t>(length) + 2;
            }
            commit_short_lines(at_once, together, bytes, site);
            const std::string what = "fill " + std::to_string(fill) + ", " + std::to_string(lengths.size()) + " lines of " +
                                     std::to_string(bytes) + " bytes";
            EXPECT_EQ(together.fill, by_lines.fill) << what;
            EXPECT_EQ(together.written, by_lines.written) << what;
            ASSERT_EQ(together.calls, by_lines.calls) << what;
            for (int row = 0; row < by_lines.calls; ++row) {
                const ModelCall& a = at_once.model->log[static_cast<std::size_t>(row)];
                const ModelCall& b = one_by_one.model->log[static_cast<std::size_t>(row)];
                EXPECT_EQ(a.end, b.end) << what << ", row " << row;
                EXPECT_EQ(a.site.segment, b.site.segment) << what << ", row " << row;
                EXPECT_EQ(a.site.offset, b.site.offset) << what << ", row " << row;
            }
        }
    }
}

}  // namespace
}  // namespace korvel::files
