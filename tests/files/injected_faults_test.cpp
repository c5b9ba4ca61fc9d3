/*
 * Makes chosen host calls fail and checks which run error the text-file layer raises for each, and
 * what becomes of the channel, its record in the string store and the bytes already handed over. A
 * test queues Fault entries on the fixture's faults object, runs a step through raised, which
 * turns the thrown error into its number, and then looks at the documents on disk. Faults, open
 * channels and the string store outlive a single step, so the order matters: faults are cleared
 * before a clean-up close, and the store is checked after it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>

#include "strings/string_store.hpp"
#include "files/channel_record.hpp"
#include "files/files_support.hpp"
#include "files/text_files.hpp"
#include "errors/error_numbers.hpp"

namespace korvel::files {
namespace {

using testing::Fault;
using platform::HostCall;
namespace dos = platform::dos;
using testing::file_exists;
using testing::raised;
using testing::read_file;
using testing::write_file;

// What the host cannot be made to do on demand, injected at the seam.
class InjectedFaultsTest : public testing::FaultFilesTest {
protected:
    void SetUp() override { write_file(path("DOC.MTH"), "ONE\r\nTWO\r\n"); }

    // The errno goes through host_error together with the call it is for, so tests name host
    // errors while the layer sees the platform's reply. An nth of 2 lets the first such call
    // through, or leaves it to another fault.
    Fault fail(HostCall operation, int error, int nth = 1) {
        Fault f;
        f.call = operation;
        f.reply = testing::host_error(error, f.call);
        f.nth = nth;
        return f;
    }

    // The error of one step with one fault in place; no channel stays open
    // and no record stays in the store.
    int with_fault(const Fault& fault, const std::function<void()>& step) {
        // Drops whatever an earlier step left queued, so the error returned can only come from
        // this one fault.
        faults.clear();
        faults.add(fault);
        const int error = raised(step);
        // Must come before the close: a fault that has not struck yet could hit
        // close_all_channels, which runs outside raised and would throw out of the test.
        faults.clear();
        close_all_channels();
        EXPECT_EQ(strings::string_store().carved, 0);
        return error;
    }
};

TEST_F(InjectedFaultsTest, RefusalsOfOpeningForReading) {
    struct Case {
        int error;
        int expected;
    };
    // Refusals that look alike are told apart here: EACCES and EPERM give a path/file access
    // error, while EBUSY, EAGAIN and EROFS give permission denied.
    const Case cases[] = {
        {ENOENT, errors::kFileNotFound},     {ENOTDIR, errors::kPathNotFound},     {EMFILE, errors::kTooManyFiles},
        {ENFILE, errors::kTooManyFiles},     {EACCES, errors::kPathFileAccessError}, {EPERM, errors::kPathFileAccessError},
        {EBUSY, errors::kPermissionDenied},  {EAGAIN, errors::kPermissionDenied}, {EINVAL, errors::kFileNotFound},
        {EIO, errors::kDeviceIoError},       {ENXIO, errors::kDeviceUnavailable},  {ENODEV, errors::kDeviceUnavailable},
        {EROFS, errors::kPermissionDenied},  {ENAMETOOLONG, errors::kBadFileName},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_fault(fail(HostCall::open, c.error), [] { open_for_reading("DOC.MTH", 1); }), c.expected)
            << "errno " << c.error;
    }
    // ENOENT only serves to build the fault; its reply is replaced on the next line by a direct
    // kPathNotFound refusal, the second way to that error beside ENOTDIR in the table.
    Fault missing = fail(HostCall::open, ENOENT);
    missing.reply = testing::refusal(platform::dos::kPathNotFound);
    EXPECT_EQ(with_fault(missing, [] { open_for_reading("DOC.MTH", 1); }), errors::kPathNotFound);
}

// Each case carries a list of faults, because opening for appending takes several host calls and
// some errors show only when two of them fail in one open.
TEST_F(InjectedFaultsTest, RefusalsOfOpeningForAppending) {
    struct Case {
        const char* what;
        std::vector<Fault> faults;
        int expected;
    };
    const auto f = [this](HostCall op, int error, int nth = 1) { return fail(op, error, nth); };
    // The cases follow the open step by step. After EACCES a second open is tried: if it succeeds
    // or fails with EINVAL the result is still a path/file access error, but EBUSY or EAGAIN there
    // gives permission denied. Create is reached only once open has answered ENOENT. The three
    // seeks find the size, reach the tail and set the append position, so nth 1, 2 and 3 pick one
    // each.
    const Case cases[] = {
        {"path not found", {f(HostCall::open, ENOTDIR)}, errors::kPathNotFound},
        {"no handle left", {f(HostCall::open, EMFILE)}, errors::kTooManyFiles},
        {"another refusal", {f(HostCall::open, EINVAL)}, errors::kPathFileAccessError},
        {"write access only", {f(HostCall::open, EACCES)}, errors::kPathFileAccessError},
        {"access refused twice", {f(HostCall::open, EACCES), f(HostCall::open, EACCES, 2)},
         errors::kPathFileAccessError},
        {"sharing violation at the second try", {f(HostCall::open, EACCES), f(HostCall::open, EBUSY, 2)},
         errors::kPermissionDenied},
        {"lock violation at the second try", {f(HostCall::open, EACCES), f(HostCall::open, EAGAIN, 2)},
         errors::kPermissionDenied},
        {"another refusal at the second try", {f(HostCall::open, EACCES), f(HostCall::open, EINVAL, 2)},
         errors::kPathFileAccessError},
        {"no free directory entry", {f(HostCall::open, ENOENT), f(HostCall::create, ENOSPC)}, errors::kTooManyFiles},
        {"quota on the directory", {f(HostCall::open, ENOENT), f(HostCall::create, EDQUOT)}, errors::kTooManyFiles},
        {"create refused", {f(HostCall::open, ENOENT), f(HostCall::create, EACCES)}, errors::kPathFileAccessError},
        {"create without a handle", {f(HostCall::open, ENOENT), f(HostCall::create, EMFILE)}, errors::kTooManyFiles},
        {"made meanwhile by another process", {f(HostCall::open, ENOENT), f(HostCall::create, EEXIST)},
         errors::kPermissionDenied},
        {"create refused otherwise", {f(HostCall::open, ENOENT), f(HostCall::create, EINVAL)},
         errors::kPathFileAccessError},
        {"size not found", {f(HostCall::seek, EINVAL)}, errors::kBadRecordNumber},
        {"tail not reached", {f(HostCall::seek, EINVAL, 2)}, errors::kBadRecordNumber},
        {"append position not set", {f(HostCall::seek, EINVAL, 3)}, errors::kBadRecordNumber},
        {"tail not read", {f(HostCall::read, EACCES)}, errors::kPathFileAccessError},
        {"tail locked", {f(HostCall::read, EAGAIN)}, errors::kPermissionDenied},
        {"locked by another process", {f(HostCall::lock, EAGAIN)}, errors::kPermissionDenied},
        {"lock refused otherwise", {f(HostCall::lock, ENOLCK)}, errors::kPathFileAccessError},
    };
    for (const Case& c : cases) {
        // Where the host answers that the document is missing, it is.
        const bool missing = c.faults.front().call == HostCall::open && c.faults.front().reply.code == dos::kNoSuchFile;
        ::unlink(path("DOC.MTH").c_str());
        // The cases that get past the open need a real document with a tail to seek to and read;
        // it is written afresh so that no case depends on the one before.
        if (!missing) write_file(path("DOC.MTH"), "ONE\r\nTWO\r\n");
        faults.clear();
        for (const Fault& fault : c.faults) faults.add(fault);
        // Calls raised directly, since with_fault takes a single fault; the clearing and closing
        // around it repeat its order.
        EXPECT_EQ(raised([] { open_for_appending("DOC.MTH", 1); }), c.expected) << c.what;
        faults.clear();
        close_all_channels();
        EXPECT_EQ(strings::string_store().carved, 0) << c.what;
    }
}

// An open that fails after the host handle was obtained must give back its channel record itself.
TEST_F(InjectedFaultsTest, RefusedDeviceTestsReleaseTheRecord) {
    Fault device;
    device.call = HostCall::device_information;
    device.character_device = true;
    Fault raw = fail(HostCall::set_device_information, EINVAL);
    // Both faults work in one open: the first makes the document pass for a character device,
    // which leads to the set_device_information call that the second refuses.
    faults.add(device);
    faults.add(raw);
    EXPECT_EQ(raised([] { open_for_reading("DOC.MTH", 1); }), errors::kDeviceIoError);
    // Checked with no close_all_channels before it, so the failed open alone has to have released
    // the record.
    EXPECT_EQ(strings::string_store().carved, 0);
    EXPECT_EQ(with_fault(fail(HostCall::device_information, EBADF), [] { open_for_appending("DOC.MTH", 1); }),
              errors::kDeviceIoError);
}

TEST_F(InjectedFaultsTest, ADocumentReportedAsADeviceIsReadAndWrittenAsOne) {
    write_file(path("DEV.MTH"), "A\x1a" "B\r\n");
    Fault device;
    device.call = HostCall::device_information;
    device.character_device = true;
    // Zero sets no limit on how often the fault applies; both the open for reading and the later
    // open for appending must see a device.
    device.times = 0;
    faults.add(device);
    open_for_reading("DEV.MTH", 1);
    // One open device channel accounts for 143 bytes. The check stands before the second open,
    // which carves a record of its own.
    EXPECT_EQ(strings::string_store().carved, 12 + 1 + 130);
    // On a device the 0x1A byte is ordinary data and does not end the input.
    EXPECT_EQ(read_line(1).view(), "A\x1a" "B");
    // The line is A, 0x1A, B, CR and LF, so five reads of one byte each.
    EXPECT_EQ(faults.calls(HostCall::read), 5);  // one byte a call
    open_for_appending("OUT.MTH", 2);
    write_line(2, "C\x1a" "D");
    // Channel 2 is still open here, so the line went out without waiting for a close; the 0x1A
    // between C and D is dropped on the way.
    EXPECT_EQ(read_file(path("OUT.MTH")), "CD\r\n");  // out at the end of the line
    EXPECT_EQ(raised([] { at_end_of_file(2); }), errors::kBadFileMode);
}

TEST_F(InjectedFaultsTest, RefusedReads) {
    // Gives back a step that opens and reads one line. The name is captured by value because the
    // step runs after this call has returned.
    const auto read_at = [](const std::string& name) {
        return [name] {
            open_for_reading(std::string_view(name), 1);
            read_line(1);
        };
    };
    EXPECT_EQ(with_fault(fail(HostCall::read, EACCES), read_at("DOC.MTH")), errors::kPathFileAccessError);
    EXPECT_EQ(with_fault(fail(HostCall::read, EAGAIN), read_at("DOC.MTH")), errors::kPermissionDenied);
    EXPECT_EQ(with_fault(fail(HostCall::read, EIO), read_at("DOC.MTH")), errors::kDeviceIoError);
    Fault device;
    device.call = HostCall::device_information;
    device.character_device = true;
    faults.add(device);
    faults.add(fail(HostCall::read, EACCES));
    // The same EACCES that gave a path/file access error on a plain document is a device I/O error
    // here. Using raised instead of with_fault leaves channel 1 open for the check below.
    EXPECT_EQ(raised(read_at("DOC.MTH")), errors::kDeviceIoError);
    // The channel stays open after a refused read.
    faults.clear();
    // False means the channel still answers and the document's text is still ahead of it.
    EXPECT_FALSE(at_end_of_file(1));
}

TEST_F(InjectedFaultsTest, ARefusedWriteKeepsTheChannelAndItsBuffer) {
    open_for_appending("OUT.MTH", 1);
    // Two bytes short of a block, so that CR and LF bring the buffer to exactly kHostBlock. A full
    // buffer is not written until more text arrives, which puts the host write inside the next
    // write_line.
    const std::string line(kHostBlock - 2, 'x');
    write_line(1, std::string_view(line));  // fills the buffer exactly
    faults.add(fail(HostCall::write, EACCES));
    EXPECT_EQ(raised([] { write_line(1, "next"); }), errors::kPathFileAccessError);
    faults.clear();
    faults.add(fail(HostCall::write, EAGAIN));
    EXPECT_EQ(raised([] { write_line(1, "next"); }), errors::kPermissionDenied);
    faults.clear();
    // The end-of-run close writes out what waited.
    close_all_channels();
    // Neither attempt at "next" left a byte behind: the document holds the first line alone,
    // written once.
    EXPECT_TRUE(read_file(path("OUT.MTH")) == line + "\r\n");
}

TEST_F(InjectedFaultsTest, AShortWriteClosesTheChannelWithWhatTheDiskTook) {
    open_for_appending("OUT.MTH", 1);
    open_for_appending("KEEP.MTH", 2);
    write_line(2, "kept");
    // The text alone fills the buffer, so the line end has no room and forces the write while
    // write_line is still running.
    const std::string line(kHostBlock, 'y');
    Fault short_write;
    short_write.call = HostCall::write;
    // The disk takes 1000 bytes of the block and no more, which counts as a full disk; exactly
    // those 1000 stay in the document.
    short_write.take = 1000;
    faults.add(short_write);
    EXPECT_EQ(raised([&] { write_line(1, std::string_view(line)); }), errors::kDiskFull);
    // Unlike a refused write, a short one gives up the channel, so its number is no longer open.
    EXPECT_EQ(raised([] { write_line(1, "X"); }), errors::kBadFileNameOrNumber);
    EXPECT_EQ(read_file(path("OUT.MTH")), std::string(1000, 'y'));
    faults.clear();
    faults.add(fail(HostCall::write, ENOSPC));  // no byte taken at all
    EXPECT_EQ(raised([] { close_all_channels(); }), errors::kDiskFull);
    // The line "kept" was still waiting in the buffer when its only write failed, so it is lost,
    // yet the record is released.
    EXPECT_EQ(read_file(path("KEEP.MTH")), "");
    EXPECT_EQ(strings::string_store().carved, 0);
}

// On a device a write cut short is not taken for a full disk: one byte of "AB" gets out and the
// error is device I/O.
TEST_F(InjectedFaultsTest, AShortOrRefusedWriteOnADeviceIsADeviceIoError) {
    Fault device;
    device.call = HostCall::device_information;
    device.character_device = true;
    device.times = 0;
    faults.add(device);
    open_for_appending("OUT.MTH", 1);
    Fault short_write;
    short_write.call = HostCall::write;
    short_write.take = 1;
    faults.add(short_write);
    EXPECT_EQ(raised([] { write_line(1, "AB"); }), errors::kDeviceIoError);
    EXPECT_EQ(read_file(path("OUT.MTH")), "A");
    open_for_appending("OUT2.MTH", 1);
    // With nth at 1 the fault meets the next write from here on, not the first write of the test.
    faults.add(fail(HostCall::write, EACCES));
    EXPECT_EQ(raised([] { write_line(1, "AB"); }), errors::kDeviceIoError);
}

TEST_F(InjectedFaultsTest, AFailedCloseReleasesItsChannelAndTheNextCallGoesOn) {
    open_for_reading("DOC.MTH", 1);
    open_for_appending("B.MTH", 2);
    open_for_appending("C.MTH", 3);
    write_line(2, "b");
    write_line(3, "c");
    faults.add(fail(HostCall::close, EACCES));           // channel 1
    faults.add(fail(HostCall::seek, EAGAIN));            // channel 2, moving to the end
    // The first call stops at channel 1, so the seek fault is still waiting when the second call
    // reaches channel 2. The third finds only channel 3 left.
    EXPECT_EQ(raised([] { close_all_channels(); }), errors::kPathFileAccessError);
    EXPECT_EQ(raised([] { close_all_channels(); }), errors::kPermissionDenied);
    close_all_channels();
    EXPECT_EQ(strings::string_store().carved, 0);
    // The line arrives even though the move to the end was refused during the close.
    EXPECT_EQ(read_file(path("B.MTH")), "b\r\n");
    EXPECT_EQ(read_file(path("C.MTH")), "c\r\n");
}

TEST_F(InjectedFaultsTest, RefusalsOfDeleting) {
    struct Case {
        Fault fault;
        int expected;
    };
    // The same errno can mean different things at different calls: EACCES from find_first reads as
    // file not found, from remove as a path/file access error.
    const Case cases[] = {
        {fail(HostCall::find_first, EACCES), errors::kFileNotFound},
        {fail(HostCall::find_first, EIO), errors::kDeviceIoError},
        {fail(HostCall::remove, EACCES), errors::kPathFileAccessError},
        {fail(HostCall::remove, EPERM), errors::kPathFileAccessError},
        {fail(HostCall::remove, EBUSY), errors::kPermissionDenied},
        {fail(HostCall::remove, EAGAIN), errors::kPermissionDenied},  // locked by another process
        {fail(HostCall::remove, EMFILE), errors::kTooManyFiles},      // no handle to lock it with
        {fail(HostCall::find_first, EMFILE), errors::kTooManyFiles},
        {fail(HostCall::remove, ENOENT), errors::kFileNotFound},
        {fail(HostCall::remove, EROFS), errors::kPermissionDenied},
        {fail(HostCall::find_next, EIO), errors::kDeviceIoError},
    };
    for (const Case& c : cases) {
        // Written again for each case, so there is a document to delete whatever the case before
        // did to it.
        write_file(path("DOC.MTH"), "x");
        EXPECT_EQ(with_fault(c.fault, [] { delete_file("DOC.MTH"); }), c.expected);
    }
}

// The errno makes no difference here: even ENOENT is reported as device unavailable, not as file
// not found.
TEST_F(InjectedFaultsTest, ACurrentDirectoryThatCannotBeReadIsADeviceUnavailable) {
    EXPECT_EQ(with_fault(fail(HostCall::current_directory, ERANGE), [] { open_for_reading("DOC.MTH", 1); }),
              errors::kDeviceUnavailable);
    EXPECT_EQ(with_fault(fail(HostCall::current_directory, ENOENT), [] { delete_file("DOC.MTH"); }),
              errors::kDeviceUnavailable);
    // The delete failed while forming the full name, before anything was removed.
    EXPECT_TRUE(file_exists(path("DOC.MTH")));
}

}  // namespace
}  // namespace korvel::files
