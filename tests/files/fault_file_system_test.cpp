/*
 * Checks the wrapper that the fault tests put in front of the host's file services. A Fault names
 * a host call, which of the later calls it hits and how they end; the others go on to real files
 * in a temporary directory. The wrapper is given names with a drive, while files are prepared and
 * checked through plain host paths.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/fault_file_system.hpp"
#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

using platform::Access;
using platform::host_file_system;
using platform::kCharacterDevice;
namespace dos = platform::dos;
namespace critical = platform::critical;

class FaultFileSystemTest : public ::testing::Test {
protected:
    std::string dos(const std::string& name) const { return "C:" + dir_.path() + "/" + name; }

    TempDir dir_;
    FaultFileSystem fs{host_file_system()};
};

TEST_F(FaultFileSystemTest, TheChosenCallsFailAndTheOthersPassThrough) {
    write_file(dir_.file("A"), "abc");
    Fault fault;
    fault.call = HostCall::open;
    // The fault covers opens 2 and 3, so the five codes are 0, denied, denied, 0, 0.
    fault.nth = 2;
    fault.times = 2;
    fault.reply = refusal(dos::kAccessDenied, dos::kSharingViolation);
    fs.add(fault);
    std::vector<int> errors;
    for (int i = 0; i < 5; ++i) {
        const HostReply a = fs.open(dos("A"), Access::read);
        errors.push_back(a.code);
        if (a.ok()) fs.close(static_cast<int>(a.value));
    }
    EXPECT_EQ(errors, (std::vector<int>{0, dos::kAccessDenied, dos::kAccessDenied, 0, 0}));
    EXPECT_EQ(fs.calls(HostCall::open), 5);
    EXPECT_EQ(fs.calls(HostCall::close), 3);
}

TEST_F(FaultFileSystemTest, CallsAreCountedFromWhenTheFaultWasAdded) {
    write_file(dir_.file("A"), "abc");
    const HostReply h = fs.open(dos("A"), Access::read);
    ASSERT_TRUE(h.ok());
    char buffer[4];
    // This read comes before the fault is added and so is not counted; the first read in the loop
    // already fails.
    fs.read(static_cast<int>(h.value), buffer, 1);
    Fault fault;
    fault.call = HostCall::read;
    fault.times = 0;  // from then on
    fault.reply.critical = disk_critical(critical::kNotReady);
    fs.add(fault);
    for (int i = 0; i < 3; ++i) {
        const HostReply a = fs.read(static_cast<int>(h.value), buffer, 1);
        EXPECT_TRUE(a.critical.reported);
        EXPECT_EQ(a.critical.code, critical::kNotReady);
        EXPECT_FALSE(a.ok());
    }
    fs.clear();
    // The file has three bytes and one was read at the start. Had the three failed reads reached
    // it, nothing would be left and this would give 0.
    EXPECT_EQ(fs.read(static_cast<int>(h.value), buffer, 1).value, 1);
    fs.close(static_cast<int>(h.value));
}

TEST_F(FaultFileSystemTest, AWriteCanBeCutShort) {
    const HostReply h = fs.create(dos("W"));
    ASSERT_TRUE(h.ok());
    Fault fault;
    fault.call = HostCall::write;
    fault.take = 2;
    fs.add(fault);
    // Two of the five bytes are taken and the fault is then spent, so the next write puts its byte
    // right after "he".
    EXPECT_EQ(fs.write(static_cast<int>(h.value), "hello", 5).value, 2);
    EXPECT_EQ(fs.write(static_cast<int>(h.value), "!", 1).value, 1);
    fs.close(static_cast<int>(h.value));
    EXPECT_EQ(read_file(dir_.file("W")), "he!");
}

TEST_F(FaultFileSystemTest, AFailedCloseStillLetsTheHandleGo) {
    const HostReply h = fs.create(dos("C"));
    ASSERT_TRUE(h.ok());
    Fault fault;
    fault.call = HostCall::close;
    fault.reply = refusal(dos::kGeneralFailure);
    fs.add(fault);
    EXPECT_EQ(fs.close(static_cast<int>(h.value)).code, dos::kGeneralFailure);
    // Asking the host directly shows that the handle is already gone, so a caller must not close
    // it again after the error.
    EXPECT_EQ(host_file_system().close(static_cast<int>(h.value)).code, dos::kInvalidHandle);
}

TEST_F(FaultFileSystemTest, AHandleCanBeReportedAsADevice) {
    const HostReply h = fs.create(dos("D"));
    ASSERT_TRUE(h.ok());
    Fault fault;
    fault.call = HostCall::device_information;
    fault.character_device = true;
    fs.add(fault);
    EXPECT_EQ(fs.device_information(static_cast<int>(h.value)).value, kCharacterDevice);
    // The fault answers once; this second reply is the host's own for a disk file.
    EXPECT_EQ(fs.device_information(static_cast<int>(h.value)).value & kCharacterDevice, 0);
    fs.close(static_cast<int>(h.value));
}

}  // namespace
}  // namespace korvel::testing
