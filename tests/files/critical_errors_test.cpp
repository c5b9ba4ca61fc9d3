/*
 * Checks how critical errors from the host become error numbers, and what state the channels are
 * in afterwards. The first test calls the mapping alone with made-up failures; the others plant a
 * fault in one host call and run the ordinary file operations into it. After each failure they
 * look at the channel, the store or the document, since an open or close that fails must release
 * its channel while a failed write must keep it. Faults stay in a shared list, so tests that plant
 * several clear it in between.
 */
#include <gtest/gtest.h>

#include "strings/string_store.hpp"
#include "files/channel_record.hpp"
#include "files/files_support.hpp"
#include "files/text_files.hpp"
#include "errors/critical_error.hpp"
#include "errors/error_numbers.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::files {
namespace {

namespace code = platform::critical;
using platform::CriticalError;
using testing::device_critical;
using testing::disk_critical;
using testing::Fault;
using platform::HostCall;
using testing::sharing_critical;
using testing::raised;
using testing::read_file;
using testing::write_file;

CriticalError with_attributes(CriticalError e, std::uint16_t attributes) {
    e.attributes = attributes;
    return e;
}

TEST(CriticalErrorTableTest, TheFirstRowThatAppliesDecides) {
    struct Case {
        const char* what;
        CriticalError failure;
        unsigned version;
        int expected;
    };
    // Several rows use the same code twice, once for a disk and once for a device, because the
    // answer can differ: not ready is kDiskNotReady on a disk but kDeviceTimeout on a device. The
    // versions 299 and 300 are the two sides of the limit from which a sharing error is asked for.
    const Case cases[] = {
        {"sharing violation", sharing_critical(0x20), 500, errors::kPermissionDenied},
        {"lock violation", sharing_critical(0x21), 300, errors::kPermissionDenied},
        {"sharing before 3.0: not asked", sharing_critical(0x20), 299, errors::kDeviceIoError},
        {"sharing on a write-protected disk before 3.0",
         [] {
             // At version 210 the extended error is not asked for, so the write-protected row has
             // to give the answer here.
             CriticalError e = disk_critical(code::kWriteProtected);
             e.extended = 0x20;
             return e;
         }(),
         210, errors::kPermissionDenied},
        {"write-protected disk", disk_critical(code::kWriteProtected), 500, errors::kPermissionDenied},
        {"no such unit", disk_critical(code::kUnknownUnit), 500, errors::kDeviceUnavailable},
        {"printer out of paper", device_critical(code::kOutOfPaper), 500, errors::kOutOfPaper},
        {"write fault", device_critical(code::kWriteFault), 500, errors::kDeviceFault},
        {"write fault on a disk", disk_critical(code::kWriteFault), 500, errors::kDeviceFault},
        {"device not ready", device_critical(code::kNotReady), 500, errors::kDeviceTimeout},
        {"disk not ready", disk_critical(code::kNotReady), 500, errors::kDiskNotReady},
        {"not a disk failure, attribute bit 7 set: a disk",
         with_attributes(device_critical(code::kNotReady), 0x80), 500, errors::kDiskNotReady},
        {"unknown media on a disk", disk_critical(code::kUnknownMedia), 500, errors::kDiskMediaError},
        {"unknown media on a device", device_critical(code::kUnknownMedia), 500, errors::kDeviceIoError},
        {"seek error", disk_critical(6), 500, errors::kDeviceIoError},
        {"general failure", disk_critical(code::kGeneralFailure), 500, errors::kDeviceIoError},
        {"general failure on a device", device_critical(code::kGeneralFailure), 500, errors::kDeviceIoError},
    };
    for (const Case& c : cases) {
        // The mapping gets the version as an argument, so this test needs no fake system.
        EXPECT_EQ(errors::critical_error_number(c.failure, c.version), c.expected) << c.what;
    }
}

// A critical error ends the operation at once; a channel being opened or
// closed at that moment is closed and released, and what was written stays.
class CriticalErrorsTest : public testing::FaultFilesTest {
protected:
    void SetUp() override { write_file(path("DOC.MTH"), "ONE\r\n"); }

    // Builds a fault that answers the given host call with this failure, by default at the first
    // such call.
    static Fault critical(HostCall operation, CriticalError failure, int nth = 1) {
        Fault f;
        f.call = operation;
        f.reply.critical = failure;
        f.nth = nth;
        return f;
    }
};

TEST_F(CriticalErrorsTest, AChannelBeingOpenedIsReleased) {
    struct Case {
        HostCall call;
        CriticalError failure;
        int expected;
    };
    // Opening for appending reaches all of these calls. It also seeks and reads, because an
    // existing document is searched for its byte 26, so a failure there comes when the document is
    // already open.
    const Case cases[] = {
        {HostCall::open, disk_critical(code::kNotReady), errors::kDiskNotReady},
        {HostCall::open, disk_critical(code::kUnknownMedia), errors::kDiskMediaError},
        {HostCall::device_information, device_critical(code::kNotReady), errors::kDeviceTimeout},
        {HostCall::seek, disk_critical(code::kUnknownUnit), errors::kDeviceUnavailable},
        {HostCall::read, sharing_critical(0x21), errors::kPermissionDenied},
        {HostCall::create, disk_critical(code::kWriteProtected), errors::kPermissionDenied},
    };
    for (const Case& c : cases) {
        faults.clear();
        faults.add(critical(c.call, c.failure));
        // Only a document that does not exist yet gets as far as the create call; the other calls
        // need one that is there.
        const char* name = c.call == HostCall::create ? "NEW.MTH" : "DOC.MTH";
        EXPECT_EQ(raised([&] { open_for_appending(name, 1); }), c.expected);
        // The record must be back in the store and the channel number unused, whichever call
        // failed.
        EXPECT_EQ(strings::string_store().carved, 0);
        EXPECT_EQ(raised([] { write_line(1, "X"); }), errors::kBadFileNameOrNumber);
    }
    EXPECT_EQ(read_file(path("DOC.MTH")), "ONE\r\n");
}

TEST_F(CriticalErrorsTest, AFailedWriteLeavesTheChannelForTheEndOfRunClose) {
    open_for_appending("NEW.MTH", 1);
    // One and a half blocks, so a full block has to go out during write_line itself instead of
    // waiting for the close.
    const std::string line(kHostBlock + kHostBlock / 2, 'p');
    faults.add(critical(HostCall::write, device_critical(code::kOutOfPaper)));
    EXPECT_EQ(raised([&] { write_line(1, std::string_view(line)); }), errors::kOutOfPaper);
    faults.clear();
    faults.add(critical(HostCall::write, device_critical(code::kWriteFault)));
    // "Y" would fit in a buffer with room, but the full block from the failed write is still
    // waiting and is tried again first, so this short write meets the second fault.
    EXPECT_EQ(raised([] { write_line(1, "Y"); }), errors::kDeviceFault);
    faults.clear();
    // No fault is left, so the close can write what the channel kept.
    close_all_channels();
    // The block that failed twice went out at the close.
    EXPECT_TRUE(read_file(path("NEW.MTH")).starts_with(std::string(kHostBlock, 'p')));
}

TEST_F(CriticalErrorsTest, AChannelBeingClosedIsReleasedAndTheOthersCloseNext) {
    open_for_reading("DOC.MTH", 1);
    open_for_appending("OUT.MTH", 2);
    write_line(2, "kept");
    // The fault strikes the first close, that of channel 1, and ends close_all_channels before it
    // gets to channel 2.
    faults.add(critical(HostCall::close, disk_critical(code::kNotReady)));
    EXPECT_EQ(raised([] { close_all_channels(); }), errors::kDiskNotReady);
    EXPECT_EQ(raised([] { at_end_of_file(1); }), errors::kBadFileNameOrNumber);
    // Channel 1 is already free, so this second call goes on with channel 2 and writes its buffer.
    // A caller that wants everything closed has to call again after an error.
    close_all_channels();
    EXPECT_EQ(read_file(path("OUT.MTH")), "kept\r\n");
}

TEST_F(CriticalErrorsTest, TheExtendedErrorIsAskedFromVersion3On) {
    testing::FakeStreams old_system;
    old_system.system_version = 210;
    // A copy of the current platform with only the streams replaced, so the planted faults still
    // work while the system reports version 2.10.
    platform::Platform with_old = platform::current();
    with_old.streams = &old_system;
    const platform::Platform previous = platform::install(with_old);
    faults.add(critical(HostCall::open, sharing_critical(0x20)));
    EXPECT_EQ(raised([] { open_for_reading("DOC.MTH", 1); }), errors::kDeviceIoError);
    // The old platform must be back before the second half, and before old_system goes out of
    // scope, because the installed copy points to it.
    platform::install(previous);
    faults.add(critical(HostCall::open, sharing_critical(0x20)));
    // The same failure as above now gives the sharing error, so only the reported version made the
    // difference.
    EXPECT_EQ(raised([] { open_for_reading("DOC.MTH", 1); }), errors::kPermissionDenied);
}

}  // namespace
}  // namespace korvel::files
