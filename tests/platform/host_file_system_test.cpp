#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "support/korvel_run.hpp"

namespace korvel::platform {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::write_file;

class HostFileSystemTest : public ::testing::Test {
protected:
    // The full path name of a name in the directory, letters as given.
    std::string dos(const std::string& name) const {
        std::string p = "C:" + dir_.path() + "/" + name;
        for (char& c : p) {
            if (c == '/') c = '\\';
        }
        return p;
    }
    std::string path(const std::string& name) const { return dir_.file(name); }

    // The bytes of the document a full path name opens.
    std::string contents(const std::string& full) {
        const Answer h = fs.open(full, Access::read);
        if (!h.ok()) return "(error " + std::to_string(h.error) + ")";
        char buffer[256];
        const Answer got = fs.read(static_cast<int>(h.value), buffer, sizeof buffer);
        fs.close(static_cast<int>(h.value));
        return std::string(buffer, static_cast<std::size_t>(got.value));
    }

    std::vector<std::string> found(const std::string& pattern) {
        std::vector<std::string> names;
        SearchArea area;
        for (Answer a = fs.find_first(pattern, area); a.ok(); a = fs.find_next(area)) names.push_back(area.name);
        return names;
    }

    FileSystem& fs = host_file_system();
    testing::TempDir dir_;
};

TEST_F(HostFileSystemTest, AComponentWithoutAnExactEntryIsMatchedWhateverItsCase) {
    ASSERT_EQ(::mkdir(path("Sub").c_str(), 0755), 0);
    write_file(path("Sub/doc.mth"), "lower");
    write_file(path("Sub/Doc.Mth"), "mixed");
    write_file(path("Sub/DOC.TXT"), "exact");
    EXPECT_EQ(contents(dos("SUB\\DOC.TXT")), "exact");
    EXPECT_EQ(contents(dos("sub/doc.mth")), "lower");   // the exact entry wins
    EXPECT_EQ(contents(dos("SUB\\DOC.MTH")), "mixed");  // else the first in byte order
    EXPECT_EQ(contents(dos("SUB\\doc.txt")), "exact");
}

TEST_F(HostFileSystemTest, RefusalsTellAMissingEntryFromAMissingDirectory) {
    write_file(path("FILE"), "x");
    const Answer missing = fs.open(dos("NONE.MTH"), Access::read);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(missing.missing_directory);
    const Answer no_dir = fs.open(dos("NODIR\\NONE.MTH"), Access::read);
    EXPECT_EQ(no_dir.error, ENOENT);
    EXPECT_TRUE(no_dir.missing_directory);
    EXPECT_EQ(fs.open(dos("FILE\\X"), Access::read).error, ENOTDIR);
    EXPECT_EQ(fs.open(dos(""), Access::read).error, EISDIR);
    EXPECT_EQ(fs.open(dos(""), Access::read_write).error, EISDIR);
    EXPECT_EQ(fs.open("C:\\" + std::string(PATH_MAX, 'x'), Access::read).error, ENAMETOOLONG);
}

TEST_F(HostFileSystemTest, CreateUsesAnExistingEntryOrTheNameAsItStands) {
    write_file(path("old.mth"), "old");
    const Answer emptied = fs.create(dos("OLD.MTH"));
    ASSERT_TRUE(emptied.ok());
    fs.close(static_cast<int>(emptied.value));
    EXPECT_EQ(read_file(path("old.mth")), "");
    EXPECT_FALSE(file_exists(path("OLD.MTH")));

    const Answer created = fs.create(dos("NEW.MTH"));
    ASSERT_TRUE(created.ok());
    fs.close(static_cast<int>(created.value));
    EXPECT_TRUE(file_exists(path("NEW.MTH")));
    EXPECT_TRUE(fs.create(dos("NODIR\\NEW.MTH")).missing_directory);
}

TEST_F(HostFileSystemTest, HandlesReadWriteSeekAndClose) {
    const Answer h = fs.create(dos("RW.MTH"));
    ASSERT_TRUE(h.ok());
    const int handle = static_cast<int>(h.value);
    EXPECT_EQ(fs.write(handle, "hello", 5).value, 5);
    EXPECT_EQ(fs.seek(handle, 0, From::end).value, 5);
    EXPECT_EQ(fs.seek(handle, 1, From::start).value, 1);
    char buffer[8] = {};
    EXPECT_EQ(fs.read(handle, buffer, sizeof buffer).value, 4);
    EXPECT_EQ(std::string(buffer, 4), "ello");
    EXPECT_EQ(fs.read(handle, buffer, sizeof buffer).value, 0);
    EXPECT_EQ(fs.device_information(handle).value & kCharacterDevice, 0);
    EXPECT_TRUE(fs.close(handle).ok());
    EXPECT_EQ(fs.close(handle).error, EBADF);
    EXPECT_EQ(fs.seek(-1, 0, From::start).error, EBADF);
}

TEST_F(HostFileSystemTest, AnythingButARegularFileIsACharacterDevice) {
    ASSERT_EQ(::symlink("/dev/null", path("NUL.MTH").c_str()), 0);
    const Answer h = fs.open(dos("NUL.MTH"), Access::read_write);
    ASSERT_TRUE(h.ok());
    const Answer info = fs.device_information(static_cast<int>(h.value));
    EXPECT_NE(info.value & kCharacterDevice, 0);
    EXPECT_TRUE(fs.set_device_information(static_cast<int>(h.value), static_cast<unsigned>(info.value) | kRawMode).ok());
    fs.close(static_cast<int>(h.value));
}

TEST_F(HostFileSystemTest, TheSearchReportsMatchingNormalFilesInByteOrder) {
    for (const char* name : {"b.mth", "A.MTH", "c.txt", ".hidden.mth"}) write_file(path(name), "x");
    ASSERT_EQ(::mkdir(path("d.mth").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(path("b.mth").c_str(), path("l.mth").c_str()), 0);
    ASSERT_EQ(::symlink("/nowhere", path("dangling.mth").c_str()), 0);
    EXPECT_EQ(found(dos("*.MTH")), (std::vector<std::string>{"A.MTH", "b.mth", "l.mth"}));
    EXPECT_EQ(found(dos("B.MTH")), (std::vector<std::string>{"b.mth"}));
    EXPECT_EQ(found(dos("*.DOC")), std::vector<std::string>{});
    SearchArea area;
    EXPECT_EQ(fs.find_first(dos("NODIR\\*.*"), area).error, ENOENT);
    EXPECT_EQ(fs.find_first(dos("*.DOC"), area).error, ENOENT);
}

TEST_F(HostFileSystemTest, RemoveFindsTheEntryWhateverItsCase) {
    write_file(path("gone.mth"), "x");
    EXPECT_TRUE(fs.remove(dos("GONE.MTH")).ok());
    EXPECT_FALSE(file_exists(path("gone.mth")));
    EXPECT_EQ(fs.remove(dos("GONE.MTH")).error, ENOENT);
}

TEST_F(HostFileSystemTest, TheOneDriveIsCAndItsDirectoryIsTheWorkingDirectory) {
    EXPECT_EQ(fs.current_drive(), 'C');
    EXPECT_TRUE(fs.drive_exists('C'));
    EXPECT_FALSE(fs.drive_exists('A'));
    EXPECT_FALSE(fs.drive_exists('c'));
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    std::string directory;
    EXPECT_TRUE(fs.current_directory('C', directory).ok());
    EXPECT_EQ("C:\\" + directory, dos("").substr(0, dos("").size() - 1));
    EXPECT_EQ(fs.current_directory('D', directory).error, ENODEV);
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_TRUE(fs.current_directory('C', directory).ok());
    EXPECT_EQ(directory, "");
    ASSERT_EQ(::chdir(cwd), 0);
}

}  // namespace
}  // namespace korvel::platform
