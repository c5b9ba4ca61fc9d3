/*
 * Drives the text file operations into faults that the real host produces: small mounted disks,
 * permission bits, a shortage of handles, a running program and a socket. A test sets up the
 * condition, runs an operation under raised, which hands back its error number, and compares that
 * with the expected constant. Several tests then read the files from outside to see what reached
 * the disk. Written lines wait in a buffer, so files written through a channel are read back after
 * close_all_channels. Tests that need a mount or root skip themselves where the process lacks the
 * right.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "strings/string_store.hpp"
#include "files/files_support.hpp"
#include "files/host_conditions.hpp"
#include "files/text_files.hpp"
#include "errors/error_numbers.hpp"

namespace korvel::files {
namespace {

using testing::file_exists;
using testing::raised;
using testing::read_file;
using testing::write_file;

// Failures of the real host, each with its error and nothing written lost.
class HostFaultsTest : public testing::FilesTest {
protected:
    // A line of the document written to a full disk, numbered so that a
    // lost or repeated line shows.
    static std::string numbered(int i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(90, static_cast<char>('a' + i % 26));
        return line;
    }
};

// A macro, since GTEST_SKIP returns from the function it stands in; inside a helper it would leave
// the helper alone and the test would run on.
#define SKIP_UNLESS_MOUNTED(disk) \
    if (!(disk).mounted()) GTEST_SKIP() << "this process may not mount a tmpfs"

TEST_F(HostFaultsTest, AFullDiskIsDiskFullAndTheDocumentHoldsWhatTheDiskTook) {
    testing::SmallDisk disk(path("small"), 64 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    open_for_appending("SMALL\\DOC.MTH", 1);
    open_for_appending("ELSE.MTH", 2);  // on another disk
    write_line(2, "kept");
    std::string written;
    int error = 0;
    int i = 0;
    // The bound just keeps the loop finite: 100000 lines of 92 bytes are 9,200,000 bytes, far
    // above the 65,536 of the disk, so the error comes first.
    for (; error == 0 && i < 100000; ++i) {
        const std::string line = numbered(i);
        error = raised([&] { write_line(1, std::string_view(line)); });
        // The refused line is left out, so written holds just the lines that write_line accepted.
        if (error == 0) written += line + "\r\n";
    }
    EXPECT_EQ(error, errors::kDiskFull);
    // The failed channel is closed and released; the other one is still open.
    EXPECT_EQ(raised([] { write_line(1, "more"); }), errors::kBadFileNameOrNumber);
    // 654 is the share of one open channel. Had the failed channel kept its record too, the count
    // would be 1308.
    EXPECT_EQ(strings::string_store().carved, 12 + 512 + 130);
    close_all_channels();

    const std::string document = read_file(path("small/DOC.MTH"));
    // An empty document would pass the prefix comparison below, so it is ruled out first.
    EXPECT_GT(document.size(), 0u);
    // A prefix is all that can be asked: lines accepted into the buffer may not have reached the
    // disk. A document longer than written fails here too, because compare then meets a shorter
    // string.
    EXPECT_TRUE(written.compare(0, document.size(), document) == 0) << "the document is not what was written";
    // No byte is left over, so the error did not come before the disk was really full.
    EXPECT_EQ(disk.free_bytes(), 0);
    EXPECT_EQ(read_file(path("ELSE.MTH")), "kept\r\n");
}

TEST_F(HostFaultsTest, AFullDiskMetWhileClosingLetsTheOtherChannelsClose) {
    testing::SmallDisk disk(path("small"), 16 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    // The channel that will fail stands between two on the other disk, so that one is closed
    // before the error and one after it.
    open_for_appending("A.MTH", 1);
    open_for_appending("small\\B.MTH", 2);
    open_for_appending("C.MTH", 3);
    write_line(1, "a");
    const std::string big(40 * 1024, 'b');  // waits in the buffer: more than the disk holds
    write_line(2, std::string_view(big));
    write_line(3, "c");
    // The call ends at channel 2, whose 40 KiB do not fit into 16, and leaves channel 3 to the
    // next call.
    EXPECT_EQ(raised([] { close_all_channels(); }), errors::kDiskFull);
    // An appending channel that was still open would answer bad file mode, so this error shows
    // that channel 2 was released.
    EXPECT_EQ(raised([] { at_end_of_file(2); }), errors::kBadFileNameOrNumber);
    close_all_channels();  // the end-of-run close goes on with the others
    EXPECT_EQ(strings::string_store().carved, 0);
    EXPECT_EQ(read_file(path("A.MTH")), "a\r\n");
    EXPECT_EQ(read_file(path("C.MTH")), "c\r\n");
    const std::string b = read_file(path("small/B.MTH"));
    EXPECT_GT(b.size(), 0u);
    // The line end plays no part here: the disk is full long before byte 40960, so nothing but b's
    // can have arrived.
    EXPECT_EQ(b, big.substr(0, b.size()));
}

TEST_F(HostFaultsTest, NoFreeDirectoryEntryIsTooManyFiles) {
    testing::SmallDisk disk(path("few"), 64 * 1024, 2);  // the root and one file
    SKIP_UNLESS_MOUNTED(disk);
    open_for_appending("FEW\\ONE.MTH", 1);
    write_line(1, "one");
    // Plenty of bytes are free; what is missing is the entry, and that must not be reported as a
    // full disk.
    EXPECT_EQ(raised([] { open_for_appending("FEW\\TWO.MTH", 2); }), errors::kTooManyFiles);
    close_all_channels();
    EXPECT_EQ(read_file(path("few/ONE.MTH")), "one\r\n");
}

TEST_F(HostFaultsTest, AReadOnlyDiskIsPermissionDenied) {
    testing::SmallDisk disk(path("ro"), 64 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    // Written before the remount, after which nothing can be made here.
    write_file(path("ro/DOC.MTH"), "A\r\n");
    ASSERT_TRUE(disk.make_read_only());
    EXPECT_EQ(raised([] { open_for_appending("RO\\DOC.MTH", 1); }), errors::kPermissionDenied);
    EXPECT_EQ(raised([] { open_for_appending("RO\\NEW.MTH", 1); }), errors::kPermissionDenied);
    EXPECT_EQ(raised([] { delete_file("RO\\DOC.MTH"); }), errors::kPermissionDenied);
    // Reading needs no write access. Channel 1 is free for it because the two refused opens did
    // not keep it.
    open_for_reading("RO\\DOC.MTH", 1);
    EXPECT_EQ(read_line(1).view(), "A");
}

TEST_F(HostFaultsTest, AccessRefusedToAnOrdinaryUserIsPathFileAccessError) {
    // Root passes over permission bits, so the steps have to run as another user, and changing to
    // one takes root.
    if (!testing::running_as_root()) GTEST_SKIP() << "needs root to make files another user may not touch";
    // A step that does nothing has no error of its own, so anything but 0 means that the change of
    // user failed.
    if (testing::raised_as_dropped_user([] {}) != 0) GTEST_SKIP() << "this process may not become user 65534";
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);  // the dropped user may look, not write
    write_file(path("READONLY.MTH"), "r\r\n");
    write_file(path("SECRET.MTH"), "s\r\n");
    write_file(path("WRITEONL.MTH"), "w\r\n");
    ASSERT_EQ(::chmod(path("SECRET.MTH").c_str(), 0600), 0);
    // Mode 0602 lets others write but not read. Appending must still be refused, as it reads the
    // end of the document first.
    ASSERT_EQ(::chmod(path("WRITEONL.MTH").c_str(), 0602), 0);
    ASSERT_EQ(::mkdir(path("DIR.MTH").c_str(), 0755), 0);
    struct Case {
        const char* what;
        std::function<void()> step;
    };
    const Case cases[] = {
        {"append to a read-only file", [] { open_for_appending("readonly.mth", 1); }},
        {"append to a file open to writing only", [] { open_for_appending("WRITEONL.MTH", 1); }},
        {"create in a directory not writable", [] { open_for_appending("NEW.MTH", 1); }},
        {"read a file not readable", [] { open_for_reading("SECRET.MTH", 1); }},
        {"append to a directory of that name", [] { open_for_appending("DIR.MTH", 1); }},
        {"delete in a directory not writable", [] { delete_file("READONLY.MTH"); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::raised_as_dropped_user(c.step), errors::kPathFileAccessError) << c.what;
    }
    EXPECT_EQ(read_file(path("READONLY.MTH")), "r\r\n");
    // The user had the right to write here, so this shows that the refusal came before any byte
    // was written.
    EXPECT_EQ(read_file(path("WRITEONL.MTH")), "w\r\n");
    EXPECT_FALSE(file_exists(path("NEW.MTH")));
}

TEST_F(HostFaultsTest, AMissingDirectoryIsPathNotFound) {
    write_file(path("FILE"), "x");
    // The host tells a missing directory (ENOENT) from a file used as one (ENOTDIR); both must
    // give the same error. A missing last name in a directory that exists is a different matter,
    // checked after the loop.
    for (const char* name : {"NODIR\\DOC.MTH", "NODIR\\SUB\\DOC.MTH", "FILE\\DOC.MTH"}) {
        EXPECT_EQ(raised([&] { open_for_reading(name, 1); }), errors::kPathNotFound) << name;
        EXPECT_EQ(raised([&] { open_for_appending(name, 1); }), errors::kPathNotFound) << name;
    }
    EXPECT_EQ(raised([] { open_for_reading("NONE.MTH", 1); }), errors::kFileNotFound);
}

TEST_F(HostFaultsTest, NoHandleLeftIsTooManyFiles) {
    write_file(path("DOC.MTH"), "x");
    // Every call below has been made once with handles to spare: the
    // undefined-behaviour checker needs a handle of its own the first time
    // it checks a virtual call.
    EXPECT_EQ(raised([] { open_for_reading("NONE.MTH", 1); }), errors::kFileNotFound);
    // Made after the document and the first call, which need handles themselves.
    testing::NoHandleLeft no_handle;
    EXPECT_EQ(raised([] { open_for_reading("DOC.MTH", 1); }), errors::kTooManyFiles);
    EXPECT_EQ(raised([] { open_for_appending("DOC.MTH", 1); }), errors::kTooManyFiles);
    // A missing name is looked for among the directory's entries, which
    // needs a handle too.
    EXPECT_EQ(raised([] { open_for_appending("NEW.MTH", 1); }), errors::kTooManyFiles);
    // No entry has this spelling, so the directory has to be searched; a search that cannot start
    // must not pass for a missing file.
    EXPECT_EQ(raised([] { open_for_reading("doc.mth", 1); }), errors::kTooManyFiles);
    EXPECT_FALSE(file_exists(path("NEW.MTH")));
}

TEST_F(HostFaultsTest, AProgramRunningFromTheFileIsASharingViolation) {
    // A copy, so that the file opened for writing below is not the system's own program.
    const std::string program = path("SLEEPER");
    std::filesystem::copy_file("/bin/sleep", program);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // If execl fails, _exit ends the child at once, so the test run does not go on in a second
    // process.
    if (pid == 0) {
        ::execl(program.c_str(), "SLEEPER", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait until the child runs the copy.
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    // Until execl has taken effect the link names the test program, and an append at that time
    // would not meet a running file. The wait is at most 500 times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && std::filesystem::read_symlink(exe).string() != program; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(raised([] { open_for_appending("sleeper", 1); }), errors::kPermissionDenied);
    // The host refuses writing to a running program, not reading it.
    open_for_reading("SLEEPER", 1);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST_F(HostFaultsTest, ASocketOpenedByNameIsNoSuchUnit) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path("SOCK");
    // Strictly less, so that at least one zero byte of the cleared address remains to end the
    // name.
    ASSERT_LT(name.size(), sizeof address.sun_path);
    name.copy(address.sun_path, name.size());
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // bind has made an entry of this name. Opening it fails on the host with ENXIO, which is not
    // the error of a missing file.
    EXPECT_EQ(raised([] { open_for_reading("SOCK", 1); }), errors::kDeviceUnavailable);
    EXPECT_EQ(raised([] { open_for_appending("SOCK", 1); }), errors::kDeviceUnavailable);
    ::close(s);
}

}  // namespace
}  // namespace korvel::files
