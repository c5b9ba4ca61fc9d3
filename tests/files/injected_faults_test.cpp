#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "console/string_store.hpp"
#include "files/channel_record.hpp"
#include "files/files_support.hpp"
#include "files/text_files.hpp"
#include "frame/error_numbers.hpp"

namespace korvel::files {
namespace {

using platform::Fault;
using platform::Operation;
using testing::file_exists;
using testing::raised;
using testing::read_file;
using testing::write_file;

// What the host cannot be made to do on demand, injected at the seam.
class InjectedFaultsTest : public testing::FaultFilesTest {
protected:
    void SetUp() override { write_file(path("DOC.MTH"), "ONE\r\nTWO\r\n"); }

    Fault fail(Operation operation, int error, int nth = 1) {
        Fault f;
        f.operation = operation;
        f.error = error;
        f.nth = nth;
        return f;
    }

    // The error of one step with one fault in place; no channel stays open
    // and no record stays in the store.
    int with_fault(const Fault& fault, const std::function<void()>& step) {
        faults.clear();
        faults.add(fault);
        const int error = raised(step);
        faults.clear();
        close_all_channels();
        EXPECT_EQ(console::string_store().carved, 0);
        return error;
    }
};

TEST_F(InjectedFaultsTest, RefusalsOfOpeningForReading) {
    struct Case {
        int error;
        int expected;
    };
    const Case cases[] = {
        {ENOENT, errors::kFileNotFound},     {ENOTDIR, errors::kPathNotFound},     {EMFILE, errors::kTooManyFiles},
        {ENFILE, errors::kTooManyFiles},     {EACCES, errors::kPathFileAccessError}, {EPERM, errors::kPathFileAccessError},
        {EBUSY, errors::kPermissionDenied},  {EAGAIN, errors::kPermissionDenied}, {EINVAL, errors::kFileNotFound},
        {EIO, errors::kDeviceIoError},       {ENXIO, errors::kDeviceUnavailable},  {ENODEV, errors::kDeviceUnavailable},
        {EROFS, errors::kPermissionDenied},  {ENAMETOOLONG, errors::kBadFileName},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_fault(fail(Operation::open, c.error), [] { open_for_reading("DOC.MTH", 1); }), c.expected)
            << "errno " << c.error;
    }
    Fault missing = fail(Operation::open, ENOENT);
    missing.missing_directory = true;
    EXPECT_EQ(with_fault(missing, [] { open_for_reading("DOC.MTH", 1); }), errors::kPathNotFound);
}

TEST_F(InjectedFaultsTest, RefusalsOfOpeningForAppending) {
    struct Case {
        const char* what;
        std::vector<Fault> faults;
        int expected;
    };
    const auto f = [this](Operation op, int error, int nth = 1) { return fail(op, error, nth); };
    const Case cases[] = {
        {"path not found", {f(Operation::open, ENOTDIR)}, errors::kPathNotFound},
        {"no handle left", {f(Operation::open, EMFILE)}, errors::kTooManyFiles},
        {"another refusal", {f(Operation::open, EINVAL)}, errors::kPathFileAccessError},
        {"write access only", {f(Operation::open, EACCES)}, errors::kPathFileAccessError},
        {"access refused twice", {f(Operation::open, EACCES), f(Operation::open, EACCES, 2)},
         errors::kPathFileAccessError},
        {"sharing violation at the second try", {f(Operation::open, EACCES), f(Operation::open, EBUSY, 2)},
         errors::kPermissionDenied},
        {"lock violation at the second try", {f(Operation::open, EACCES), f(Operation::open, EAGAIN, 2)},
         errors::kPermissionDenied},
        {"another refusal at the second try", {f(Operation::open, EACCES), f(Operation::open, EINVAL, 2)},
         errors::kPathFileAccessError},
        {"no free directory entry", {f(Operation::open, ENOENT), f(Operation::create, ENOSPC)}, errors::kTooManyFiles},
        {"quota on the directory", {f(Operation::open, ENOENT), f(Operation::create, EDQUOT)}, errors::kTooManyFiles},
        {"create refused", {f(Operation::open, ENOENT), f(Operation::create, EACCES)}, errors::kPathFileAccessError},
        {"create without a handle", {f(Operation::open, ENOENT), f(Operation::create, EMFILE)},
         errors::kPathFileAccessError},
        {"create refused otherwise", {f(Operation::open, ENOENT), f(Operation::create, EINVAL)},
         errors::kPathFileAccessError},
        {"created handle not closed", {f(Operation::open, ENOENT), f(Operation::close, EINVAL)},
         errors::kPathFileAccessError},
        {"gone again after the create", {f(Operation::open, ENOENT), f(Operation::open, ENOENT, 2)},
         errors::kFileNotFound},
        {"path gone after the create", {f(Operation::open, ENOENT), f(Operation::open, ENOTDIR, 2)},
         errors::kPathFileAccessError},
        {"no handle after the create", {f(Operation::open, ENOENT), f(Operation::open, EMFILE, 2)},
         errors::kPathFileAccessError},
        {"write only after the create", {f(Operation::open, ENOENT), f(Operation::open, EACCES, 2)},
         errors::kPathFileAccessError},
        {"sharing after the create",
         {f(Operation::open, ENOENT), f(Operation::open, EACCES, 2), f(Operation::open, EBUSY, 3)},
         errors::kPermissionDenied},
        {"size not found", {f(Operation::seek, EINVAL)}, errors::kBadRecordNumber},
        {"tail not reached", {f(Operation::seek, EINVAL, 2)}, errors::kBadRecordNumber},
        {"append position not set", {f(Operation::seek, EINVAL, 3)}, errors::kBadRecordNumber},
        {"tail not read", {f(Operation::read, EACCES)}, errors::kPathFileAccessError},
        {"tail locked", {f(Operation::read, EAGAIN)}, errors::kPermissionDenied},
    };
    for (const Case& c : cases) {
        write_file(path("DOC.MTH"), "ONE\r\nTWO\r\n");
        faults.clear();
        for (const Fault& fault : c.faults) faults.add(fault);
        EXPECT_EQ(raised([] { open_for_appending("DOC.MTH", 1); }), c.expected) << c.what;
        faults.clear();
        close_all_channels();
        EXPECT_EQ(console::string_store().carved, 0) << c.what;
    }
}

TEST_F(InjectedFaultsTest, RefusedDeviceTestsReleaseTheRecord) {
    Fault device;
    device.operation = Operation::device_information;
    device.character_device = true;
    Fault raw = fail(Operation::set_device_information, EINVAL);
    faults.add(device);
    faults.add(raw);
    EXPECT_EQ(raised([] { open_for_reading("DOC.MTH", 1); }), errors::kDeviceIoError);
    EXPECT_EQ(console::string_store().carved, 0);
    EXPECT_EQ(with_fault(fail(Operation::device_information, EBADF), [] { open_for_appending("DOC.MTH", 1); }),
              errors::kDeviceIoError);
}

TEST_F(InjectedFaultsTest, ADocumentReportedAsADeviceIsReadAndWrittenAsOne) {
    write_file(path("DEV.MTH"), "A\x1a" "B\r\n");
    Fault device;
    device.operation = Operation::device_information;
    device.character_device = true;
    device.times = 0;
    faults.add(device);
    open_for_reading("DEV.MTH", 1);
    EXPECT_EQ(console::string_store().carved, 12 + 1 + 130);
    EXPECT_EQ(read_line(1).view(), "A\x1a" "B");
    EXPECT_EQ(faults.calls(Operation::read), 5);  // one byte a call
    open_for_appending("OUT.MTH", 2);
    write_line(2, "C\x1a" "D");
    EXPECT_EQ(read_file(path("OUT.MTH")), "CD\r\n");  // out at the end of the line
    EXPECT_EQ(raised([] { at_end_of_file(2); }), errors::kBadFileMode);
}

TEST_F(InjectedFaultsTest, RefusedReads) {
    const auto read_at = [](const std::string& name) {
        return [name] {
            open_for_reading(std::string_view(name), 1);
            read_line(1);
        };
    };
    EXPECT_EQ(with_fault(fail(Operation::read, EACCES), read_at("DOC.MTH")), errors::kPathFileAccessError);
    EXPECT_EQ(with_fault(fail(Operation::read, EAGAIN), read_at("DOC.MTH")), errors::kPermissionDenied);
    EXPECT_EQ(with_fault(fail(Operation::read, EIO), read_at("DOC.MTH")), errors::kDeviceIoError);
    Fault device;
    device.operation = Operation::device_information;
    device.character_device = true;
    faults.add(device);
    faults.add(fail(Operation::read, EACCES));
    EXPECT_EQ(raised(read_at("DOC.MTH")), errors::kDeviceIoError);
    // The channel stays open after a refused read.
    faults.clear();
    EXPECT_FALSE(at_end_of_file(1));
}

TEST_F(InjectedFaultsTest, ARefusedWriteKeepsTheChannelAndItsBuffer) {
    open_for_appending("OUT.MTH", 1);
    const std::string line(kHostBlock - 2, 'x');
    write_line(1, std::string_view(line));  // fills the buffer exactly
    faults.add(fail(Operation::write, EACCES));
    EXPECT_EQ(raised([] { write_line(1, "next"); }), errors::kPathFileAccessError);
    faults.clear();
    faults.add(fail(Operation::write, EAGAIN));
    EXPECT_EQ(raised([] { write_line(1, "next"); }), errors::kPermissionDenied);
    faults.clear();
    // The end-of-run close writes out what waited.
    close_all_channels();
    EXPECT_TRUE(read_file(path("OUT.MTH")) == line + "\r\n");
}

TEST_F(InjectedFaultsTest, AShortWriteClosesTheChannelWithWhatTheDiskTook) {
    open_for_appending("OUT.MTH", 1);
    open_for_appending("KEEP.MTH", 2);
    write_line(2, "kept");
    const std::string line(kHostBlock, 'y');
    Fault short_write;
    short_write.operation = Operation::write;
    short_write.take = 1000;
    faults.add(short_write);
    EXPECT_EQ(raised([&] { write_line(1, std::string_view(line)); }), errors::kDiskFull);
    EXPECT_EQ(raised([] { write_line(1, "X"); }), errors::kBadFileNameOrNumber);
    EXPECT_EQ(read_file(path("OUT.MTH")), std::string(1000, 'y'));
    faults.clear();
    faults.add(fail(Operation::write, ENOSPC));  // no byte taken at all
    EXPECT_EQ(raised([] { close_all_channels(); }), errors::kDiskFull);
    EXPECT_EQ(read_file(path("KEEP.MTH")), "");
    EXPECT_EQ(console::string_store().carved, 0);
}

TEST_F(InjectedFaultsTest, AShortOrRefusedWriteOnADeviceIsADeviceIoError) {
    Fault device;
    device.operation = Operation::device_information;
    device.character_device = true;
    device.times = 0;
    faults.add(device);
    open_for_appending("OUT.MTH", 1);
    Fault short_write;
    short_write.operation = Operation::write;
    short_write.take = 1;
    faults.add(short_write);
    EXPECT_EQ(raised([] { write_line(1, "AB"); }), errors::kDeviceIoError);
    EXPECT_EQ(read_file(path("OUT.MTH")), "A");
    open_for_appending("OUT2.MTH", 1);
    faults.add(fail(Operation::write, EACCES));
    EXPECT_EQ(raised([] { write_line(1, "AB"); }), errors::kDeviceIoError);
}

TEST_F(InjectedFaultsTest, AFailedCloseReleasesItsChannelAndTheNextCallGoesOn) {
    open_for_reading("DOC.MTH", 1);
    open_for_appending("B.MTH", 2);
    open_for_appending("C.MTH", 3);
    write_line(2, "b");
    write_line(3, "c");
    faults.add(fail(Operation::close, EACCES));           // channel 1
    faults.add(fail(Operation::seek, EAGAIN));            // channel 2, moving to the end
    EXPECT_EQ(raised([] { close_all_channels(); }), errors::kPathFileAccessError);
    EXPECT_EQ(raised([] { close_all_channels(); }), errors::kPermissionDenied);
    close_all_channels();
    EXPECT_EQ(console::string_store().carved, 0);
    EXPECT_EQ(read_file(path("B.MTH")), "b\r\n");
    EXPECT_EQ(read_file(path("C.MTH")), "c\r\n");
}

TEST_F(InjectedFaultsTest, RefusalsOfDeleting) {
    struct Case {
        Fault fault;
        int expected;
    };
    const Case cases[] = {
        {fail(Operation::find_first, EACCES), errors::kFileNotFound},
        {fail(Operation::find_first, EIO), errors::kDeviceIoError},
        {fail(Operation::remove, EACCES), errors::kPathFileAccessError},
        {fail(Operation::remove, EPERM), errors::kPathFileAccessError},
        {fail(Operation::remove, EBUSY), errors::kPathFileAccessError},
        {fail(Operation::remove, ENOENT), errors::kFileNotFound},
        {fail(Operation::remove, EROFS), errors::kPermissionDenied},
        {fail(Operation::find_next, EIO), errors::kDeviceIoError},
    };
    for (const Case& c : cases) {
        write_file(path("DOC.MTH"), "x");
        EXPECT_EQ(with_fault(c.fault, [] { delete_file("DOC.MTH"); }), c.expected);
    }
}

TEST_F(InjectedFaultsTest, ACurrentDirectoryThatCannotBeReadIsADeviceUnavailable) {
    EXPECT_EQ(with_fault(fail(Operation::current_directory, ERANGE), [] { open_for_reading("DOC.MTH", 1); }),
              errors::kDeviceUnavailable);
    EXPECT_EQ(with_fault(fail(Operation::current_directory, ENOENT), [] { delete_file("DOC.MTH"); }),
              errors::kDeviceUnavailable);
    EXPECT_TRUE(file_exists(path("DOC.MTH")));
}

}  // namespace
}  // namespace korvel::files
