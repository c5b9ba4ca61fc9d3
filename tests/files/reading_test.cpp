#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "strings/string_store.hpp"
#include "files/channel_record.hpp"
#include "files/line_gather.hpp"
#include "files/line_scan.hpp"
#include "files/files_support.hpp"
#include "files/text_files.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"

namespace korvel::files {
namespace {

using namespace std::string_literals;
using testing::raised;
using testing::read_all_lines;
using Lines = std::vector<std::string>;

class ReadingTest : public testing::FilesTest {
protected:
    // The lines are copies and outlive the close, which frees channel 1 for the next call.
    Lines lines_of(const std::string& document) {
        testing::write_file(path("DOC.MTH"), document);
        open_for_reading("DOC.MTH", 1);
        Lines lines = read_all_lines(1);
        close_all_channels();
        return lines;
    }
};

// The reading rules, one byte at a time: what the layer must give.
Lines model_lines(const std::string& document) {
    // Cutting at byte 26 comes before all other rules, so "A\r\x1a\nB" is reduced to "A\r" and
    // gives the single line "A". Without a byte 26, find returns npos and the whole document is
    // kept.
    const std::string text = document.substr(0, document.find('\x1a'));
    Lines lines;
    std::size_t at = 0;
    // A line starts only if a byte is left, so "A\r" gives one line and no empty one after it,
    // while a lone null byte gives one empty line.
    while (at < text.size()) {
        std::string line;
        bool after_lf = false;
        while (at < text.size()) {
            const char c = text[at++];
            // Skipped before after_lf is touched, so a CR that follows LF and a null byte still
            // counts as coming after the LF.
            if (c == '\0') continue;
            // A CR right after an LF is text. In "A\n\r\rB" the first CR joins the line and resets
            // after_lf, so the second one ends it: "A\n\r", then "B".
            if (c == '\r' && !after_lf) {
                if (at < text.size() && text[at] == '\n') ++at;
                break;
            }
            line += c;
            after_lf = c == '\n';
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ReadingTest, LinesEndAtCrAndTheDocumentAtByte26OrItsEnd) {
    struct Case {
        std::string document;
        Lines lines;
    };
    // The suffix s keeps the null bytes, at which a plain literal would end. The lengths 255, 256,
    // 300 and 600 show that long lines come back whole and undivided.
    const Case cases[] = {
        {"", {}},
        {"ABC", {"ABC"}},
        {"A\r\nB\r\n\x1a" "C\r\n", {"A", "B"}},
        {"A\r\r\nB", {"A", "", "B"}},
        {"A\nB\r\n", {"A\nB"}},
        {"A\n\rB\r\n", {"A\n\rB"}},
        {"A\n\r\rB", {"A\n\r", "B"}},
        {"A\r", {"A"}},
        {"A\rB", {"A", "B"}},
        {"A\0B\r\n"s, {"AB"}},
        {"\0"s, {""}},
        {"  A  \r\n\t\x01\x7f\r\n", {"  A  ", "\t\x01\x7f"}},
        {"\x80\xfe\xff\r\n", {"\x80\xfe\xff"}},
        {"A\r\x1a\nB", {"A"}},
        {"\x1a" "ABC", {}},
        {"\r\n\r\n", {"", ""}},
        {std::string(300, 'x') + "\r\n" + std::string(255, 'y') + "\r\n" + std::string(256, 'z'),
         {std::string(300, 'x'), std::string(255, 'y'), std::string(256, 'z')}},
        {std::string(600, 'q') + "\0\n"s + std::string(10, 'r') + "\r\n", {std::string(600, 'q') + "\n" + std::string(10, 'r')}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lines_of(c.document), c.lines) << ::testing::PrintToString(c.document);
        // Holds the model to the same lines, so that it can stand as the reference for the random
        // documents.
        EXPECT_EQ(model_lines(c.document), c.lines) << ::testing::PrintToString(c.document);
    }
}

TEST_F(ReadingTest, DocumentsOfManyBlocksReadAsTheRulesSay) {
    // Every special byte, lines of every length up to several pieces, and
    // lines across the boundaries of the host's blocks.
    std::mt19937 random(7);
    // Two of the rarity + 6 picks write a CR: 2 of 14, 2 of 96 and 2 of 1506, which takes the
    // lines from a few bytes to many hundreds. The fixed seed gives the same documents in every
    // run.
    for (const int line_end_rarity : {8, 90, 1500}) {
        std::string document;
        // More than two host blocks, so at least two block boundaries fall inside the document.
        while (document.size() < 2 * kHostBlock + 1000) {
            const unsigned pick = random() % (line_end_rarity + 6);
            switch (pick) {
            case 0: document += '\r'; break;
            case 1: document += "\r\n"; break;
            case 2: document += '\n'; break;
            case 3: document += '\0'; break;
            case 4: document += static_cast<char>(0x80 + random() % 128); break;
            default: document += static_cast<char>('a' + random() % 26); break;
            }
        }
        EXPECT_EQ(lines_of(document), model_lines(document)) << "line ends 1 in " << line_end_rarity;
    }
}

TEST_F(ReadingTest, TheEndTestConsumesNothingAndStaysTrue) {
    testing::write_file(path("DOC.MTH"), "A\r\nB");
    open_for_reading("DOC.MTH", 1);
    EXPECT_FALSE(at_end_of_file(1));
    EXPECT_FALSE(at_end_of_file(1));
    EXPECT_EQ(read_line(1).view(), "A");
    EXPECT_FALSE(at_end_of_file(1));
    // The last line counts although no line end follows it.
    EXPECT_EQ(read_line(1).view(), "B");
    EXPECT_TRUE(at_end_of_file(1));
    // Later growth of the document is not seen.
    testing::write_file(path("DOC.MTH"), "A\r\nBCD\r\nE\r\n");
    EXPECT_TRUE(at_end_of_file(1));
    // The refused read leaves the channel open and its end test true.
    EXPECT_EQ(raised([] { read_line(1); }), errors::kInputPastEndOfFile);
    EXPECT_TRUE(at_end_of_file(1));
}

TEST_F(ReadingTest, AReadAtTheEndIsInputPastEndOfFile) {
    // No text, the end mark alone, and text behind the mark all have to look like an empty
    // document.
    for (const std::string document : {"", "\x1a", "\x1a" "A\r\n"}) {
        testing::write_file(path("E.MTH"), document);
        open_for_reading("e.mth", 1);
        EXPECT_TRUE(at_end_of_file(1));
        EXPECT_EQ(raised([] { read_line(1); }), errors::kInputPastEndOfFile);
        close_all_channels();
    }
}

TEST_F(ReadingTest, OneDocumentReadsOnTwoChannelsIndependently) {
    testing::write_file(path("doc.mth"), "1\r\n2\r\n3\r\n");
    open_for_reading("DOC.MTH", 1);
    open_for_reading("doc.mth", 2);
    EXPECT_EQ(read_line(1).view(), "1");
    EXPECT_EQ(read_line(1).view(), "2");
    EXPECT_EQ(read_line(2).view(), "1");
    // Channel 1 has one line left and channel 2 still two: each keeps its own place in the
    // document.
    EXPECT_EQ(read_all_lines(1), (Lines{"3"}));
    EXPECT_EQ(read_all_lines(2), (Lines{"2", "3"}));
}

// The scan for the bytes that end or shape a line, sixteen at a time and
// then one by one: every such byte at every place of ranges of every length
// up to a few groups, found where it stands and never beyond the range.
TEST(LineScan, EveryLineByteIsFoundWhereItStands) {
    // The escape mark stops only the second of the two scans; the other four stop both.
    const unsigned char kinds[] = {kCr, kLf, kNul, kEndOfFileMark, kEscapeMark};
    std::vector<unsigned char> block(80, 'x');
    // 70 is four groups of sixteen and six single bytes, so both ways of scanning and the change
    // between them are covered.
    for (std::size_t length = 0; length <= 70; ++length) {
        // With at equal to length no byte is placed inside the range, and both scans must return
        // its end.
        for (std::size_t at = 0; at <= length; ++at) {
            for (const unsigned char kind : kinds) {
                std::fill(block.begin(), block.end(), static_cast<unsigned char>('x'));
                // A scan that looked past the range would report this CR. It stands at index 70 at
                // most, inside the block of 80.
                block[length] = kCr;  // just past the range: never found
                if (at < length) block[at] = kind;
                const unsigned char* from = block.data();
                const unsigned char* to = from + length;
                // For an escape mark at 17 in a range of 20, the first scan passes over it and
                // returns 20, while the second returns 17.
                const std::size_t line_byte = kind == kEscapeMark ? length : at;
                EXPECT_EQ(find_line_byte(from, to) - from, static_cast<std::ptrdiff_t>(line_byte))
                    << "length " << length << ", byte " << int{kind} << " at " << at;
                EXPECT_EQ(find_line_or_escape_byte(from, to) - from, static_cast<std::ptrdiff_t>(at))
                    << "length " << length << ", byte " << int{kind} << " at " << at;
            }
        }
    }
}

TEST_F(ReadingTest, AnIntermediateNameIsConsumed) {
    testing::write_file(path("DOC.MTH"), "A");
    strings::Str name = strings::Str::from("DOC.MTH");
    // The open takes over the moved string and has to release it. The count is 0 while channel 1
    // is still open, so no part of the name lives on in the channel.
    open_for_reading(std::move(name), 1);
    EXPECT_EQ(strings::string_store().live, 0);
}

}  // namespace
}  // namespace korvel::files

namespace korvel::files {
namespace {

// The least free room with which a line of `length` bytes is gathered, as
// reading a line gathers it; -1 when even the whole store is too little.
int least_room_to_gather(int length) {
    const std::string bytes(static_cast<std::size_t>(length), 'g');
    auto gathers = [&](int room) {
        strings::store_reset();
        strings::store_carve(strings::kStoreSize - room);
        int error = 0;
        try {
            LineGather gather;
            gather.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            const strings::Str line = gather.finish();
        } catch (const errors::RunError& e) {
            error = e.number;
        }
        strings::store_reset();
        return error;
    };
    if (gathers(strings::kStoreSize) != 0) return -1;
    int fails = 0;
    int works = strings::kStoreSize;
    while (works - fails > 1) {
        const int mid = (fails + works) / 2;
        (gathers(mid) == 0 ? works : fails) = mid;
    }
    return works;
}

// The fast way works out reading's demand as arithmetic; it must be what
// the gathering charges at its peak, at the lengths where its pieces and
// its closing NUL change it.
TEST(ReadDemand, EqualsThePeakChargeOfGatheringTheLine) {
    const int lengths[] = {1, 2, 3, 254, 255, 256, 257, 509, 510, 511, 512, 765, 766, 1000, 12289, 20144, 20145, 30000};
    for (const int length : lengths) {
        const int demand = read_demand(length);
        EXPECT_EQ(demand <= strings::kStoreSize ? demand : -1, least_room_to_gather(length)) << "a line of " << length << " bytes";
    }
}

}  // namespace
}  // namespace korvel::files
