#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "strings/string_store.hpp"
#include "files/files_support.hpp"
#include "files/text_files.hpp"
#include "errors/error_numbers.hpp"

namespace korvel::files {
namespace {

using namespace std::string_literals;
using testing::raised;
using Lines = std::vector<std::string>;

constexpr int kDeviceRecord = 12 + 1 + 130;

// A handle the host does not report as a regular file follows the rules of
// a character device.
class DevicesTest : public testing::FilesTest {
protected:
    // A FIFO in the directory, with a reader or writer of the test's own.
    std::string fifo(const std::string& name) {
        const std::string p = path(name);
        EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
        return p;
    }
};

TEST_F(DevicesTest, ReadingADeviceTakesByte26AsAnOrdinaryByte) {
    const std::string p = fifo("FIFO.MTH");
    const int writer = ::open(p.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    const std::string bytes = "A\x1a" "B\r\n\x1a\r\nC\0D\r"s;
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    open_for_reading("fifo.mth", 1);
    EXPECT_EQ(strings::string_store().carved, kDeviceRecord);
    ::close(writer);  // the end: the next read gives no byte
    EXPECT_EQ(testing::read_all_lines(1), (Lines{"A\x1a" "B", "\x1a", "CD"}));
    EXPECT_EQ(raised([] { read_line(1); }), errors::kInputPastEndOfFile);
}

TEST_F(DevicesTest, AppendingToADeviceMakesAWritingChannelThatLeavesOutByte26) {
    const std::string p = fifo("FIFO.MTH");
    const int reader = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    open_for_appending("FIFO.MTH", 2);
    EXPECT_EQ(strings::string_store().carved, kDeviceRecord);
    EXPECT_EQ(raised([] { at_end_of_file(2); }), errors::kBadFileMode);
    write_line(2, "A\x1a" "B");
    // Each line reaches the device when it is written.
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), "AB\r\n");
    write_line(2, "\x1a");
    close_all_channels();
    EXPECT_EQ(::read(reader, got, sizeof got), 2);
    ::close(reader);
}

TEST_F(DevicesTest, TheNullDeviceTakesEverythingAndGivesNothing) {
    open_for_appending("\\DEV\\NULL", 1);
    const std::string many(300000, 'n');
    write_line(1, std::string_view(many));
    // Reading follows a link; nothing is ever written through one.
    ASSERT_EQ(::symlink("/dev/null", path("NUL.MTH").c_str()), 0);
    EXPECT_EQ(raised([] { open_for_appending("NUL.MTH", 2); }), errors::kPathFileAccessError);
    open_for_reading("NUL.MTH", 2);
    EXPECT_TRUE(at_end_of_file(2));
    close_all_channels();
    EXPECT_EQ(strings::string_store().carved, 0);
}

TEST_F(DevicesTest, ADirectoryOpenedByNameIsAnAccessRefusal) {
    ASSERT_EQ(::mkdir(path("DIR.MTH").c_str(), 0755), 0);
    EXPECT_EQ(raised([] { open_for_reading("DIR.MTH", 1); }), errors::kPathFileAccessError);
    EXPECT_EQ(raised([] { open_for_appending("dir.mth", 1); }), errors::kPathFileAccessError);
    EXPECT_EQ(raised([] { open_for_reading(".", 1); }), errors::kPathFileAccessError);
}

}  // namespace
}  // namespace korvel::files
