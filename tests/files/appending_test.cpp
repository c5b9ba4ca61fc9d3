/*
 * Checks byte for byte what appending leaves in a document: which file is used, where writing
 * starts and that lines go out unchanged. A test opens a channel, writes its lines and closes all
 * channels before it compares the final contents, because written lines can wait in a buffer until
 * the close.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/channel_record.hpp"
#include "files/files_support.hpp"
#include "files/text_files.hpp"
#include "errors/error_numbers.hpp"

namespace korvel::files {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::write_file;

class AppendingTest : public testing::FilesTest {};

TEST_F(AppendingTest, ANewDocumentGetsTheNameInCapitalsAndExactlyWhatWasWritten) {
    open_for_appending("doc5.mth", 1);
    EXPECT_TRUE(file_exists(path("DOC5.MTH")));
    // The open itself creates the document, so it exists and is empty before the first line is
    // written.
    EXPECT_EQ(read_file(path("DOC5.MTH")), "");
    write_line(1, "XXX");
    close_all_channels();
    EXPECT_EQ(read_file(path("DOC5.MTH")), "XXX\r\n");
    EXPECT_FALSE(file_exists(path("doc5.mth")));
}

TEST_F(AppendingTest, AnExistingDocumentIsFoundWhateverTheCaseOfItsName) {
    write_file(path("doc5.mth"), "OLD\r\n");
    open_for_appending("DOC5.MTH", 1);
    write_line(1, "");
    write_line(1, "NEW");
    close_all_channels();
    EXPECT_EQ(read_file(path("doc5.mth")), "OLD\r\n\r\nNEW\r\n");
    EXPECT_FALSE(file_exists(path("DOC5.MTH")));
}

TEST_F(AppendingTest, WritingStartsAtTheFirstByte26OfTheLast128Bytes) {
    struct Case {
        std::string before;
        std::string written;  // one line, CR LF added
        std::string after;
    };
    // With one byte 26 before them these 127 bytes make 128, the longest reach of the search. "Z"
    // with CR LF then covers the byte 26 and two of the letters, which leaves tail.substr(2).
    const std::string tail(127, 't');
    // In the first case the four bytes of "AB" and CR LF replace the byte 26 and "WOR", so "LD"
    // stays. Literals are split before "B" and "C" because those letters would otherwise be read
    // as further hex digits of the escape.
    const Case cases[] = {
        // Overwrites from the byte 26 and keeps what it does not reach.
        {"HELLO\x1aWORLD", "AB", "HELLOAB\r\nLD"},
        {"HELLO\x1aW", "AB", "HELLOAB\r\n"},
        {"A\x1a" "B\x1a" "C", "", "A\r\n\x1a" "C"},
        // The byte 26 128 bytes from the end is searched, one more is not.
        {"\x1a" + tail, "Z", "Z\r\n" + tail.substr(2)},
        {"\x1a" "x" + tail, "Z", "\x1a" "x" + tail + "Z\r\n"},
        {"\x1a" + std::string(300, 'b'), "Z", "\x1a" + std::string(300, 'b') + "Z\r\n"},
        {"", "Z", "Z\r\n"},
    };
    for (const Case& c : cases) {
        write_file(path("DOC.MTH"), c.before);
        open_for_appending("DOC.MTH", 1);
        write_line(1, std::string_view(c.written));
        close_all_channels();
        EXPECT_EQ(read_file(path("DOC.MTH")), c.after) << ::testing::PrintToString(c.before);
    }
}

// Finding the byte 26 at the open neither cuts the document there nor removes that byte; only a
// written line changes anything.
TEST_F(AppendingTest, NothingWrittenLeavesTheDocumentAsItWas) {
    write_file(path("DOC.MTH"), "AB\x1a" "CD");
    open_for_appending("DOC.MTH", 1);
    close_all_channels();
    EXPECT_EQ(read_file(path("DOC.MTH")), "AB\x1a" "CD");
}

TEST_F(AppendingTest, LinesOfAnyLengthGoOutUnchangedAcrossBlocks) {
    // The fixed seed gives the same lines in every run, so a failure can be repeated.
    std::mt19937 random(11);
    std::string expected;
    open_for_appending("OUT.MTH", 2);
    // The lengths lie on both sides of a block's end, and writing each three times moves the place
    // in the block where the next line begins.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, kHostBlock - 1, kHostBlock, kHostBlock + 1,
                                     3 * kHostBlock + 5, std::size_t{70}}) {
        for (int copies = 0; copies < 3; ++copies) {
            std::string line(length, '\0');
            for (char& c : line) c = static_cast<char>(random());  // byte 26 goes out like any other
            write_line(2, std::string_view(line));
            expected += line + "\r\n";
        }
    }
    for (int i = 0; i < 20000; ++i) {
        const std::string line(random() % 101, static_cast<char>('a' + i % 26));
        write_line(2, std::string_view(line));
        expected += line + "\r\n";
    }
    close_all_channels();
    EXPECT_TRUE(read_file(path("OUT.MTH")) == expected);
}

TEST_F(AppendingTest, WhatIsWrittenReadsBackLineForLine) {
    const std::vector<std::string> lines = {"first", "", "  blanks  ", std::string(1000, 'w'), "\x80\xff", "last"};
    open_for_appending("ROUND.MTH", 1);
    for (const std::string& line : lines) write_line(1, std::string_view(line));
    close_all_channels();
    // Channel 1 can be opened again, now for reading, only because the close has written its
    // buffer and freed the number.
    open_for_reading("ROUND.MTH", 1);
    EXPECT_EQ(testing::read_all_lines(1), lines);
}

}  // namespace
}  // namespace korvel::files
