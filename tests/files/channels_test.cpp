/*
 * Checks the rules for channels: which numbers and names an open accepts, which error wins when
 * several apply, and what each open channel takes from the string store. Opening carves a record
 * out of the store, reading and writing need a channel of the right mode, and close_all_channels
 * writes the buffers and gives the records back. The later tests leave the store an exact number
 * of free bytes, so that one byte less must fail and the exact amount must do. They rely on the
 * document being opened before the store is filled, because the record comes from the same room.
 */
#include <gtest/gtest.h>

#include <string>

#include "strings/string_store.hpp"
#include "files/channel_record.hpp"
#include "files/file_names.hpp"
#include "files/files_support.hpp"
#include "files/text_files.hpp"
#include "errors/error_numbers.hpp"

namespace korvel::files {
namespace {

using testing::raised;
using testing::read_file;
using testing::write_file;

class ChannelsTest : public testing::FilesTest {
protected:
    void SetUp() override { write_file(path("doc5.mth"), "LINE\r\n"); }
};

TEST_F(ChannelsTest, ChannelNumbersAndNamesAreCheckedInOrder) {
    struct Case {
        const char* name;
        int channel;
        int error;
    };
    // The order is: a number outside the range, then the name, then channel 0. So "A+B" gives the
    // number's error with 256 but the name's error with 0, and a good name with 0 gives the
    // number's error again.
    const Case cases[] = {
        {"", 1, errors::kBadFileNameOrNumber},
        {"DOC5.MTH", 256, errors::kBadFileNameOrNumber},
        {"A+B", 256, errors::kBadFileNameOrNumber},  // the channel before the name
        {"DOC5.MTH", -1, errors::kBadFileNameOrNumber},
        {"A+B", 0, errors::kBadFileName},            // the name before channel 0
        {"DOC5.MTH", 0, errors::kBadFileNameOrNumber},
        {"*.MTH", 1, errors::kBadFileName},
        {"DOC?.MTH", 1, errors::kBadFileName},
    };
    // Reading and appending must refuse with the same error, so both opens run through the same
    // table.
    for (const Case& c : cases) {
        EXPECT_EQ(raised([&] { open_for_reading(c.name, c.channel); }), c.error) << c.name << " " << c.channel;
        EXPECT_EQ(raised([&] { open_for_appending(c.name, c.channel); }), c.error) << c.name << " " << c.channel;
    }
}

TEST_F(ChannelsTest, DeviceWordsAreRefusedWhenOpened) {
    struct Case {
        const char* name;
        int error;
    };
    // The error depends on the device word before the colon, and "lpt2:X" shows that its case does
    // not matter. What follows the colon does not rescue the name, even where it looks like an
    // ordinary document.
    const Case cases[] = {
        {"LPT1:5.MTH", errors::kBadFileMode}, {"KYBD:5.MTH", errors::kBadFileMode},
        {"SCRN:5.MTH", errors::kBadFileMode}, {"CONS:", errors::kBadFileMode},
        {"lpt2:X", errors::kBadFileMode},     {"LPT3:", errors::kBadFileMode},
        {"COM1:5.MTH", errors::kBadFileName}, {"COM2:9600,N,8,1", errors::kBadFileName},
        {"PIPE:5.MTH", errors::kFeatureRemoved},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raised([&] { open_for_appending(c.name, 1); }), c.error) << c.name;
        EXPECT_EQ(raised([&] { open_for_reading(c.name, 1); }), c.error) << c.name;
    }
    // A channel in use is found first; channel 0 before that.
    open_for_reading("DOC5.MTH", 1);
    EXPECT_EQ(raised([] { open_for_appending("LPT1:5.MTH", 1); }), errors::kFileAlreadyOpen);
    EXPECT_EQ(raised([] { open_for_appending("LPT1:5.MTH", 0); }), errors::kBadFileNameOrNumber);
    // Without a colon the word is an ordinary name.
    open_for_appending("LPT1", 2);
    close_all_channels();
    EXPECT_TRUE(testing::file_exists(path("LPT1")));
}

TEST_F(ChannelsTest, ADocumentOpenForAppendingIsOpenNowhereElse) {
    open_for_reading("DOC5.MTH", 1);
    open_for_reading("doc5.mth", 2);  // reading on two channels is allowed
    EXPECT_EQ(raised([] { open_for_appending("doc5.mth", 3); }), errors::kFileAlreadyOpen);
    // The channel is already in use, and that is reported whatever document is named.
    EXPECT_EQ(raised([] { open_for_reading("DOC.MTH", 1); }), errors::kFileAlreadyOpen);
    close_all_channels();

    open_for_appending("DOC5.MTH", 1);
    EXPECT_EQ(raised([] { open_for_reading("doc5.mth", 2); }), errors::kFileAlreadyOpen);
    // Another spelling of the path still leads to the same document, so the conflict is found by
    // the document and not by the text of its name.
    EXPECT_EQ(raised([] { open_for_appending(".\\DOC5.MTH", 2); }), errors::kFileAlreadyOpen);
    // Two channels may append at once as long as their documents differ.
    open_for_appending("OTHER.MTH", 2);
}

// A channel that is not open and a number out of range give the same error; an open channel used
// against its mode gives kBadFileMode. Channel 255 is the highest number, as 256 is refused above.
TEST_F(ChannelsTest, EachOperationWantsAnOpenChannelOfItsMode) {
    EXPECT_EQ(raised([] { at_end_of_file(1); }), errors::kBadFileNameOrNumber);
    EXPECT_EQ(raised([] { read_line(1); }), errors::kBadFileNameOrNumber);
    EXPECT_EQ(raised([] { write_line(1, "X"); }), errors::kBadFileNameOrNumber);
    EXPECT_EQ(raised([] { at_end_of_file(0); }), errors::kBadFileNameOrNumber);
    EXPECT_EQ(raised([] { write_line(300, "X"); }), errors::kBadFileNameOrNumber);

    open_for_reading("DOC5.MTH", 1);
    open_for_appending("OUT.MTH", 255);
    EXPECT_EQ(raised([] { write_line(1, "X"); }), errors::kBadFileMode);
    EXPECT_EQ(raised([] { at_end_of_file(255); }), errors::kBadFileMode);
    EXPECT_EQ(raised([] { read_line(255); }), errors::kBadFileMode);
    EXPECT_EQ(raised([] { open_for_reading("OTHER", 255); }), errors::kFileAlreadyOpen);
}

TEST_F(ChannelsTest, ClosingFreesEveryChannelAndWritesItsBuffer) {
    close_all_channels();  // nothing open: nothing happens
    open_for_reading("DOC5.MTH", 7);
    open_for_appending("A.MTH", 1);
    open_for_appending("B.MTH", 200);
    write_line(1, "a");
    write_line(200, "b");
    EXPECT_EQ(read_file(path("A.MTH")), "");  // still in the buffer
    close_all_channels();
    EXPECT_EQ(read_file(path("A.MTH")), "a\r\n");
    EXPECT_EQ(read_file(path("B.MTH")), "b\r\n");
    // A reading channel has nothing to write but must be freed as well.
    EXPECT_EQ(raised([] { at_end_of_file(7); }), errors::kBadFileNameOrNumber);
    open_for_reading("A.MTH", 1);  // the numbers are free again
    open_for_reading("B.MTH", 200);
}

TEST_F(ChannelsTest, ARecordTakesItsRoomFromTheStore) {
    // 654 bytes for each open document, whether read or appended to, so the two channels below
    // hold 1308 together.
    const int record = 12 + 512 + 130;
    open_for_reading("DOC5.MTH", 1);
    EXPECT_EQ(strings::string_store().carved, record);
    open_for_appending("OUT.MTH", 2);
    EXPECT_EQ(strings::string_store().carved, 2 * record);
    close_all_channels();
    EXPECT_EQ(strings::string_store().carved, 0);
}

TEST_F(ChannelsTest, NoRoomForARecordIsOutOfMemoryAndLeavesNothingOpen) {
    const int record = 12 + 512 + 130;
    full_path_name("DOC5.MTH");  // the working directory, held for the run from here on
    // Counted once the working directory is held, so the refused opens must come back to exactly
    // this number.
    const int descriptors = testing::open_descriptors();
    {
        // Leaves 653 bytes free, one too few for a record. Both opens must then give back any
        // descriptor they took and leave channel 1 closed.
        testing::StoreFill fill(record - 1);
        EXPECT_EQ(raised([] { open_for_reading("DOC5.MTH", 1); }), errors::kOutOfMemory);
        EXPECT_EQ(raised([] { open_for_appending("NEW.MTH", 1); }), errors::kOutOfMemory);
        EXPECT_EQ(testing::open_descriptors(), descriptors);
        EXPECT_EQ(strings::string_store().carved, 0);
        EXPECT_EQ(raised([] { at_end_of_file(1); }), errors::kBadFileNameOrNumber);
    }
    // The block above has ended and released its fill; now exactly 654 bytes are free, and that is
    // enough.
    testing::StoreFill fill(record);
    open_for_reading("DOC5.MTH", 1);
}

class LineStoreTest : public testing::FilesTest {
protected:
    // Opens a document of one line of `length` bytes.
    void open_line(int length) {
        // Channel 1 must be closed before this is called again. Callers fill the store only
        // afterwards, so the channel's record does not count against the room they measure.
        testing::write_file(path("LONG.MTH"), std::string(static_cast<std::size_t>(length), 'L') + "\r\n");
        open_for_reading("LONG.MTH", 1);
    }
};

TEST_F(LineStoreTest, ALineOfOnePieceNeedsRoomForItselfOnly) {
    open_line(255);
    {
        // A line of up to 255 bytes comes in one piece with nothing to join, so the cost of that
        // one string is the whole need.
        testing::StoreFill fill(strings::string_cost(255) - 1);
        EXPECT_EQ(raised([] { read_line(1); }), errors::kOutOfStringSpace);
    }
    // A fresh open puts the channel back at the start of the line for the second attempt.
    close_all_channels();
    open_line(255);
    testing::StoreFill fill(strings::string_cost(255));
    EXPECT_EQ(read_line(1).length(), 255);
}

TEST_F(LineStoreTest, JoiningPiecesNeedsRoomForTheOldAndTheNewCopy) {
    // 300 bytes: the first piece (255), then it and the rest with a NUL
    // (301) at once; cut to 300 afterwards.
    const int needed = strings::string_cost(255) + strings::string_cost(301);
    open_line(300);
    {
        testing::StoreFill fill(needed - 1);
        EXPECT_EQ(raised([] { read_line(1); }), errors::kOutOfStringSpace);
        EXPECT_EQ(strings::store_free_room(), needed - 1);  // nothing of the line stays
    }
    close_all_channels();
    open_line(300);
    testing::StoreFill fill(needed);
    strings::Str line = read_line(1);
    EXPECT_EQ(line.length(), 300);
    // Both working copies are gone, and only the line cut to 300 bytes still takes room.
    EXPECT_EQ(strings::store_free_room(), needed - strings::string_cost(300));
}

TEST_F(LineStoreTest, TheStoreBoundsALineLongBeforeTheStringLimit) {
    // Piece k is joined while the k - 1 before it are live, and the last
    // piece with its NUL while all full pieces are. Beside a channel record
    // the store can give that up to 117 full pieces (29,835 bytes); a line
    // of 32,767 bytes, which would meet the string limit at its last join,
    // runs out of room first.
    const int room = strings::kStoreSize - (12 + 512 + 130);
    const int longest = 255 * 117;
    // The two sides of the limit. At the last join of 29,835 bytes, 116 full pieces (29,580) and
    // the new copy with its NUL (29,836) still fit. One byte more makes 117 full pieces live
    // beside a copy of 29,837, and that does not fit. If the store's size or the record changes,
    // these asserts fail before the reads do.
    ASSERT_LE(strings::string_cost(255 * 116) + strings::string_cost(longest + 1), room);
    ASSERT_GT(strings::string_cost(255 * 117) + strings::string_cost(longest + 2), room);
    open_line(longest);
    EXPECT_EQ(read_line(1).length(), longest);
    close_all_channels();
    // From the first length that fails up to 32,895 bytes, which is past the string limit: the
    // error stays the one for string space throughout.
    for (const int length : {longest + 1, 32766, 32767, 255 * 129}) {
        open_line(length);
        EXPECT_EQ(raised([] { read_line(1); }), errors::kOutOfStringSpace) << length;
        // The pieces joined before the failure must be released too.
        EXPECT_EQ(strings::string_store().live, 0);
        close_all_channels();
    }
}

}  // namespace
}  // namespace korvel::files
