// A full disk and a file-size limit as the built binary meets them: one
// report, "Disk full", at the write_line (or the close) where 512-byte
// transfers meet the disk's end, and the document holding every byte the
// disk took, no more.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

constexpr char kStart[] = "\r\n\r\n";

std::string report(const std::string& message, const std::string& address) {
    return "\r\n" + message + " in module KORVEL   at address " + address + "\r\n";
}

// A tmpfs of the given size on a new directory, unmounted at the end.
class SmallTmpfs {
public:
    SmallTmpfs(const std::string& where, long bytes) : path_(where) {
        ::mkdir(path_.c_str(), 0777);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool mounted() const { return mounted_; }
    long long free_bytes() const {
        struct statvfs st {};
        if (::statvfs(path_.c_str(), &st) != 0) return -1;
        return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
    }

private:
    std::string path_;
    bool mounted_ = false;
};

// Runs `korvel doc` in `dir` with Enter as its input, under a file-size
// limit when `file_size` is not negative (as `ulimit -f` sets it).
RunResult run_limited(const std::string& dir, long long file_size) {
    TempDir io;
    write_file(io.file("stdin"), "\r\n");
    const std::string binary = korvel_binary();
    const pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        const int in = ::open(io.file("stdin").c_str(), O_RDONLY);
        const int out = ::open(io.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        if (file_size >= 0) {
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(file_size);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        ::execl(binary.c_str(), binary.c_str(), "doc", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
    }
    RunResult result;
    result.out = read_file(io.file("stdout"));
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

// Numbered lines of 78 bytes; with no escape and no mark, the output of
// each is the line itself.
std::string plain_lines(int count) {
    std::string document;
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%06d ", i);
        document += number + std::string(71, static_cast<char>('a' + i % 26)) + "\r\n";
    }
    return document;
}

// A line too long for the string store: reading it would end the run
// with "Out of string space".
const std::string kTooLong = std::string(30000, 'L') + "\r\n";

#define SKIP_UNLESS_MOUNTED(disk) \
    if (!(disk).mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (mounting needs root)"

TEST(DiskFull, AFullDiskIsReportedAtTheWriteLineThatMeetsItBeforeALongLine) {
    struct Case {
        std::string document;
        std::string converted_before_the_end;  // what a disk without end would get first
        const char* what;
    };
    // 100,000 bytes of lines, less than a host block; the disk holds the
    // input and, of the output, no more than 94,208 bytes.
    const std::string lines = plain_lines(1250);
    const Case cases[] = {
        {lines + kTooLong + plain_lines(5), lines, "a line too long for the store after the disk's end"},
        {lines, lines, "the disk's end met before the close"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SmallTmpfs disk(dir.file("disk"), 192 * 1024);
        SKIP_UNLESS_MOUNTED(disk);
        write_file(dir.file("disk/DOC.MTH"), c.document);
        const RunResult r = run_korvel(dir.file("disk"), {"doc"}, "\r\n");
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(r.out, std::string(kStart) + report("Disk full", "0F2C:0188")) << c.what;
        // Every byte the disk could take, and those are the first bytes of
        // the conversion: what 512-byte transfers leave.
        const std::string document = read_file(dir.file("disk/DOC5.MTH"));
        EXPECT_GT(document.size(), 0u) << c.what;
        EXPECT_LT(document.size(), c.converted_before_the_end.size()) << c.what;
        EXPECT_TRUE(c.converted_before_the_end.compare(0, document.size(), document) == 0) << c.what;
        EXPECT_EQ(disk.free_bytes(), 0) << c.what;
    }
}

// A disk with no room even for the clearing step's "XXX" line: the line is
// written when its file is closed, so the report names that close, and the
// empty file the clearing step made stays (private to its owner).
TEST(DiskFull, ADiskWithNoRoomForTheClearingLineIsReportedAtItsClose) {
    TempDir dir;
    SmallTmpfs disk(dir.file("disk"), 64 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    write_file(dir.file("disk/DOC.MTH"), "abc\r\n");
    std::string filler;
    while (disk.free_bytes() > 0) {
        filler += std::string(4096, 'f');
        write_file(dir.file("disk/filler"), filler);
    }
    const RunResult r = run_korvel(dir.file("disk"), {"doc"}, "\r\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, std::string(kStart) + report("Disk full", "0F2C:00BE"));
    EXPECT_EQ(read_file(dir.file("disk/DOC5.MTH")), "");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("disk/DOC5.MTH").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DiskFull, AFileSizeLimitIsDiskFullWithEveryByteUpToIt) {
    TempDir dir;
    const std::string lines = plain_lines(1250);  // 100,000 bytes
    write_file(dir.file("DOC.MTH"), lines + kTooLong + plain_lines(3));
    struct Case {
        long long limit;
        std::string console;
    };
    const std::string at_write_line = std::string(kStart) + report("Disk full", "0F2C:0188");
    const Case cases[] = {
        {512, at_write_line},
        {65536, at_write_line},
        {65636, at_write_line},
        // The transfers have written 99,840 bytes when the long line is
        // read; they meet the limit only when the end-of-run close writes
        // the last 160.
        {99999, std::string(kStart) + report("Out of string space", "0F2C:0112") + report("Disk full", "0F2C:01E6")},
    };
    for (const Case& c : cases) {
        ::unlink(dir.file("DOC5.MTH").c_str());
        const RunResult r = run_limited(dir.path(), c.limit);
        EXPECT_EQ(r.status, 255) << c.limit;
        EXPECT_EQ(r.out, c.console) << c.limit;
        EXPECT_TRUE(read_file(dir.file("DOC5.MTH")) == lines.substr(0, static_cast<std::size_t>(c.limit))) << c.limit;
    }
}

// 512-byte transfers take the first 512 bytes of a document of 1,000 in
// one call, and meet the limit only with the rest, at the close.
TEST(DiskFull, ALimitMetOnlyByTheLastTransferIsReportedAtTheClose) {
    TempDir dir;
    std::string document;
    while (document.size() < 1000 - 10) document += std::string(8, 'c') + "\r\n";
    document += std::string(8, 'e') + "\r\n";
    ASSERT_EQ(document.size(), 1000u);
    write_file(dir.file("DOC.MTH"), document);
    const RunResult r = run_limited(dir.path(), 512);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, std::string(kStart) + report("Disk full", "0F2C:01A8"));
    EXPECT_EQ(read_file(dir.file("DOC5.MTH")), document.substr(0, 512));
}

}  // namespace
}  // namespace korvel::testing
