/*
 * Checks what appending leaves on disk: the tests open a document, write lines through a channel,
 * close all channels and compare the file's bytes with what they expect. Output may wait in the
 * channel's buffer, so the comparisons of contents come after close_all_channels. A new document
 * receives each line followed by CR LF, while one that already existed keeps its old bytes.
 * Reading the file directly tests the writer alone; the last test goes back through the channel
 * reader instead.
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
    EXPECT_EQ(read_file(path("DOC5.MTH")), "");
    write_line(1, "XXX");
    close_all_channels();
    EXPECT_EQ(read_file(path("DOC5.MTH")), "XXX\r\n");
    EXPECT_FALSE(file_exists(path("doc5.mth")));
}

TEST_F(AppendingTest, AnExistingDocumentIsFoundWhateverTheCaseOfItsName) {
    write_file(path("doc5.mth"), "OLD\r\n");
    open_for_appending("DOC5.MTH", 1);
    // Found: the open conflicts with a second one of the same document.
    EXPECT_EQ(testing::raised([] { open_for_reading("DOC5.MTH", 2); }), errors::kFileAlreadyOpen);
    // The write raises nothing although no byte of it reaches the old document; the last check
    // shows that it did not go to a second file in capitals either.
    write_line(1, "NEW");
    close_all_channels();
    EXPECT_EQ(read_file(path("doc5.mth")), "OLD\r\n");
    EXPECT_FALSE(file_exists(path("DOC5.MTH")));
}

// korvel writes only into documents it created itself: a document that was
// there already is opened and searched for its byte 26 as for appending,
// and keeps every byte, whatever is written to its channel.
TEST_F(AppendingTest, ADocumentThatWasThereGetsNoByteWrittenToIt) {
    const std::string tail(127, 't');
    // Byte 26 stands in the middle, twice, or first with a long tail after it, and the last two
    // documents have none. Literals such as "\x1a" "B" are split because B is a hex digit and
    // would otherwise become part of the escape.
    const std::string documents[] = {
        "HELLO\x1aWORLD", "A\x1a" "B\x1a" "C", "\x1a" + tail, "\x1a" + std::string(300, 'b'), "", "plain\r\n",
    };
    for (const std::string& before : documents) {
        write_file(path("DOC.MTH"), before);
        open_for_appending("DOC.MTH", 1);
        write_line(1, "XXX");
        // Longer than a block, so the rule is tested for output that outgrows the buffer, not only
        // for the few bytes that wait for the close.
        write_line(1, std::string_view(std::string(kHostBlock + 3, 'w')));
        close_all_channels();
        EXPECT_EQ(read_file(path("DOC.MTH")), before) << ::testing::PrintToString(before);
    }
}

TEST_F(AppendingTest, NothingWrittenLeavesTheDocumentAsItWas) {
    write_file(path("DOC.MTH"), "AB\x1a" "CD");
    open_for_appending("DOC.MTH", 1);
    close_all_channels();
    EXPECT_EQ(read_file(path("DOC.MTH")), "AB\x1a" "CD");
}

TEST_F(AppendingTest, LinesOfAnyLengthGoOutUnchangedAcrossBlocks) {
    // The fixed seed gives the same bytes and lengths in every run, so a failure can be repeated.
    std::mt19937 random(11);
    std::string expected;
    open_for_appending("OUT.MTH", 2);
    // The lengths lie on both sides of one block, and one spans more than three. Since CR LF
    // follows each line, the copies do not all begin at the same place in a block.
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
    // The close must come before the reading: it writes out the buffer, and a document open for
    // appending cannot be opened a second time.
    close_all_channels();
    open_for_reading("ROUND.MTH", 1);
    EXPECT_EQ(testing::read_all_lines(1), lines);
}

}  // namespace
}  // namespace korvel::files
