/*
 * Checks the wrapper that makes chosen file system calls fail. A Fault names an operation, the
 * call to begin with, how many calls it covers and how they are answered; calls it does not cover
 * go through to the host. The tests use real files in a temporary directory, so they can also see
 * what reached the host behind a changed answer.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/fault_file_system.hpp"
#include "support/korvel_run.hpp"

namespace korvel::platform {
namespace {

class FaultFileSystemTest : public ::testing::Test {
protected:
    // The slashes stay as the host writes them; just the drive is put in front.
    std::string dos(const std::string& name) const { return "C:" + dir_.path() + "/" + name; }

    testing::TempDir dir_;
    FaultFileSystem fs{host_file_system()};
};

TEST_F(FaultFileSystemTest, TheChosenCallsFailAndTheOthersPassThrough) {
    testing::write_file(dir_.file("A"), "abc");
    Fault fault;
    fault.operation = Operation::open;
    // Starting at the second open and covering two, the fault hits calls 2 and 3 of the five.
    fault.nth = 2;
    fault.times = 2;
    fault.error = EBUSY;
    fs.add(fault);
    std::vector<int> errors;
    for (int i = 0; i < 5; ++i) {
        const Answer a = fs.open(dos("A"), Access::read);
        errors.push_back(a.error);
        if (a.ok()) fs.close(static_cast<int>(a.value));
    }
    EXPECT_EQ(errors, (std::vector<int>{0, EBUSY, EBUSY, 0, 0}));
    EXPECT_EQ(fs.calls(Operation::open), 5);
    // A failed open still counts as a call, but it gives no handle to close: five opens, three
    // closes.
    EXPECT_EQ(fs.calls(Operation::close), 3);
}

TEST_F(FaultFileSystemTest, CallsAreCountedFromWhenTheFaultWasAdded) {
    testing::write_file(dir_.file("A"), "abc");
    const Answer h = fs.open(dos("A"), Access::read);
    ASSERT_TRUE(h.ok());
    char buffer[4];
    // This read happens before the fault is added and does not use up its turn: the very next read
    // after add fails.
    fs.read(static_cast<int>(h.value), buffer, 1);
    Fault fault;
    fault.operation = Operation::read;
    fault.times = 0;  // from then on
    fault.critical = disk_critical(critical::kNotReady);
    fs.add(fault);
    for (int i = 0; i < 3; ++i) {
        const Answer a = fs.read(static_cast<int>(h.value), buffer, 1);
        EXPECT_TRUE(a.critical.reported);
        EXPECT_EQ(a.critical.code, critical::kNotReady);
        EXPECT_FALSE(a.ok());
    }
    fs.clear();
    // The same handle reads again once the faults are cleared, so the failed reads did not close
    // it.
    EXPECT_EQ(fs.read(static_cast<int>(h.value), buffer, 1).value, 1);
    fs.close(static_cast<int>(h.value));
}

TEST_F(FaultFileSystemTest, AWriteCanBeCutShort) {
    const Answer h = fs.create(dos("W"));
    ASSERT_TRUE(h.ok());
    Fault fault;
    fault.operation = Operation::write;
    // The write answers 2 and is no error, as on a disk that fills up. The fault covers one call
    // by default, so "!" is then written whole, right behind "he".
    fault.take = 2;
    fs.add(fault);
    EXPECT_EQ(fs.write(static_cast<int>(h.value), "hello", 5).value, 2);
    EXPECT_EQ(fs.write(static_cast<int>(h.value), "!", 1).value, 1);
    fs.close(static_cast<int>(h.value));
    EXPECT_EQ(testing::read_file(dir_.file("W")), "he!");
}

TEST_F(FaultFileSystemTest, AFailedCloseStillLetsTheHandleGo) {
    const Answer h = fs.create(dos("C"));
    ASSERT_TRUE(h.ok());
    Fault fault;
    fault.operation = Operation::close;
    fault.error = EIO;
    fs.add(fault);
    EXPECT_EQ(fs.close(static_cast<int>(h.value)).error, EIO);
    // Asking the host directly shows that the handle is gone there, although the wrapper answered
    // EIO. A caller must therefore not close again after a failed close.
    EXPECT_EQ(host_file_system().close(static_cast<int>(h.value)).error, EBADF);
}

TEST_F(FaultFileSystemTest, AHandleCanBeReportedAsADevice) {
    const Answer h = fs.create(dos("D"));
    ASSERT_TRUE(h.ok());
    Fault fault;
    fault.operation = Operation::device_information;
    fault.character_device = true;
    fs.add(fault);
    EXPECT_EQ(fs.device_information(static_cast<int>(h.value)).value, kCharacterDevice);
    // The fault is used up by the first call; this one gets the host's own answer, in which a
    // regular file lacks the device bit.
    EXPECT_EQ(fs.device_information(static_cast<int>(h.value)).value & kCharacterDevice, 0);
    fs.close(static_cast<int>(h.value));
}

}  // namespace
}  // namespace korvel::platform
