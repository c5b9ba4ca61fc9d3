/*
 * These tests run the host's file system layer against real files in a temporary directory.
 * Entries are set up with plain POSIX calls and then reached through FileSystem by DOS-style full
 * path names, so the tests see how names, links, locks and errors are translated. A reply carries
 * a value on success, or else a DOS code, an extended code or a critical failure. Directories the
 * layer holds between calls live outside the fixture, so they are released around each fixture
 * test and after changes of the working directory. Two suites need no files: they check the path
 * mapping and the errno mapping alone.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <sys/file.h>

#include "platform/file_system.hpp"
#include "platform/host_paths.hpp"
#include "support/korvel_run.hpp"

namespace korvel::platform {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::write_file;

class HostFileSystemTest : public ::testing::Test {
protected:
    // Each test reaches its names through directories of its own.
    HostFileSystemTest() { release_held_directories(); }
    // This body runs before dir_ is destroyed, so the held directories are let go before the
    // temporary directory's own destructor runs.
    ~HostFileSystemTest() override { release_held_directories(); }

    // The full path name of a name in the directory, letters as given.
    std::string dos(const std::string& name) const {
        // The directory's path begins with a slash, so no separator follows the colon: "/tmp/t"
        // and "A" give "C:\tmp\t\A". An empty name leaves a trailing backslash, which several
        // tests rely on to name the directory itself.
        std::string p = "C:" + dir_.path() + "/" + name;
        for (char& c : p) {
            if (c == '/') c = '\\';
        }
        return p;
    }
    std::string path(const std::string& name) const { return dir_.file(name); }

    // The bytes of the document a full path name opens.
    std::string contents(const std::string& full) {
        const HostReply h = fs.open(full, Access::read);
        // A refused open comes back as text, so a comparison with the expected bytes fails and
        // shows the code.
        if (!h.ok()) return "(error " + std::to_string(h.code) + ")";
        // One read of up to 256 bytes is enough for the few letters the tests store; longer
        // contents would be cut.
        char buffer[256];
        const HostReply got = fs.read(static_cast<int>(h.value), buffer, sizeof buffer);
        fs.close(static_cast<int>(h.value));
        return std::string(buffer, static_cast<std::size_t>(got.value));
    }

    std::vector<std::string> found(const std::string& pattern) {
        std::vector<std::string> names;
        SearchArea area;
        // The area carries the search from find_first to each find_next. The loop ends at whatever
        // refusal comes first, so an empty list does not tell a missing directory from a pattern
        // without matches; tests that care look at the reply's code.
        for (HostReply a = fs.find_first(pattern, area); a.ok(); a = fs.find_next(area)) names.push_back(area.name);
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
    // "SUB" has no exact entry and falls back to "Sub", while "DOC.TXT" is matched exactly: each
    // component is resolved by itself.
    EXPECT_EQ(contents(dos("SUB\\DOC.TXT")), "exact");
    EXPECT_EQ(contents(dos("sub/doc.mth")), "lower");   // the exact entry wins
    // 'D' is 0x44 and 'd' is 0x64, so "Doc.Mth" comes before "doc.mth".
    EXPECT_EQ(contents(dos("SUB\\DOC.MTH")), "mixed");  // else the first in byte order
    EXPECT_EQ(contents(dos("SUB\\doc.txt")), "exact");
}

// In a large directory the case variants of a short name are looked up one
// by one instead of listing it: the same entries are found.
TEST_F(HostFileSystemTest, ALargeDirectoryFindsTheSameCaseVariants) {
    for (int i = 0; i < 3000; ++i) write_file(path("filler-" + std::to_string(i)), "");
    write_file(path("doc.mth"), "lower");
    write_file(path("Doc.Mth"), "mixed");
    write_file(path("x5.MTH"), "x");
    write_file(path("X5.mth"), "X");
    EXPECT_EQ(contents(dos("DOC.MTH")), "mixed");  // the first in byte order
    EXPECT_EQ(contents(dos("doc.mth")), "lower");  // the exact entry wins
    EXPECT_EQ(found(dos("X5.MTH")), (std::vector<std::string>{"X5.mth", "x5.MTH"}));
    // Each call removes a single variant, so two calls succeed and the third finds nothing left.
    EXPECT_TRUE(fs.remove(dos("X5.MTH")).ok());
    EXPECT_TRUE(fs.remove(dos("X5.MTH")).ok());
    EXPECT_EQ(fs.remove(dos("X5.MTH")).code, dos::kNoSuchFile);
    // No entry is spelled "DOC.MTH", yet the create is refused, because a name that differs only
    // in case counts as taken in a large directory too.
    const HostReply refused = fs.create(dos("DOC.MTH"));
    EXPECT_EQ(refused.extended, dos::kSharingViolation);
}

TEST_F(HostFileSystemTest, RefusalsTellAMissingEntryFromAMissingDirectory) {
    write_file(path("FILE"), "x");
    const HostReply missing = fs.open(dos("NONE.MTH"), Access::read);
    EXPECT_EQ(missing.code, dos::kNoSuchFile);
    const HostReply no_dir = fs.open(dos("NODIR\\NONE.MTH"), Access::read);
    EXPECT_EQ(no_dir.code, dos::kPathNotFound);
    // FILE exists but is no directory, so the path to X is what fails, not the last name.
    EXPECT_EQ(fs.open(dos("FILE\\X"), Access::read).code, dos::kPathNotFound);
    // A name that ends in a separator is a directory: a file found there,
    // by its exact name or whatever its case, is none.
    write_file(path("Doc.Mth"), "x");
    for (const char* name : {"FILE\\", "DOC.MTH\\", "doc.mth/", "Doc.Mth\\"}) {
        EXPECT_EQ(fs.open(dos(name), Access::read).code, dos::kPathNotFound) << name;
    }
    // The name ends in a separator here too, but the directory it names exists, so the refusal is
    // denied access rather than a path not found.
    EXPECT_EQ(fs.open(dos(""), Access::read).code, dos::kAccessDenied);
    EXPECT_EQ(fs.open(dos(""), Access::read_write).code, dos::kAccessDenied);
    // PATH_MAX counts the terminating null, so this many letters are over the limit even before
    // the leading separator.
    EXPECT_EQ(fs.open("C:\\" + std::string(PATH_MAX, 'x'), Access::read).code, dos::kNameTooLong);
}

TEST_F(HostFileSystemTest, CreateMakesANewFileByTheNameAsItStandsAndTouchesNoEntryThatIsThere) {
    // An entry that is there after all (another process made it) or a link
    // in its place is kept as it is.
    write_file(path("old.mth"), "old");
    // The link's target does not exist. A create that followed the link would make it, which the
    // last check of this test would show.
    ASSERT_EQ(::symlink(path("target").c_str(), path("DANGLING.MTH").c_str()), 0);
    const HostReply created = fs.create(dos("NEW.MTH"));
    ASSERT_TRUE(created.ok());
    fs.close(static_cast<int>(created.value));
    EXPECT_TRUE(file_exists(path("NEW.MTH")));
    EXPECT_EQ(fs.create(dos("NODIR\\NEW.MTH")).code, dos::kPathNotFound);
    for (const char* name : {"OLD.MTH", "old.mth", "DANGLING.MTH"}) {
        const HostReply refused = fs.create(dos(name));
        EXPECT_EQ(refused.code, dos::kAccessDenied) << name;
        // The extended code is what tells an entry already there from other denied accesses, which
        // leave it 0.
        EXPECT_EQ(refused.extended, dos::kSharingViolation) << name;
    }
    EXPECT_EQ(read_file(path("old.mth")), "old");
    EXPECT_FALSE(file_exists(path("target")));
}

TEST_F(HostFileSystemTest, HandlesReadWriteSeekAndClose) {
    const HostReply h = fs.create(dos("RW.MTH"));
    ASSERT_TRUE(h.ok());
    const int handle = static_cast<int>(h.value);
    EXPECT_EQ(fs.write(handle, "hello", 5).value, 5);
    EXPECT_EQ(fs.seek(handle, 0, From::end).value, 5);
    // From offset 1 four of the five bytes remain, so a read of 8 gives 4 and the next one gives
    // 0, which is how the end of the file shows.
    EXPECT_EQ(fs.seek(handle, 1, From::start).value, 1);
    char buffer[8] = {};
    EXPECT_EQ(fs.read(handle, buffer, sizeof buffer).value, 4);
    EXPECT_EQ(std::string(buffer, 4), "ello");
    EXPECT_EQ(fs.read(handle, buffer, sizeof buffer).value, 0);
    EXPECT_EQ(fs.device_information(handle).value & kCharacterDevice, 0);
    EXPECT_TRUE(fs.close(handle).ok());
    // No file is opened between the two closes, so the handle's number cannot have been given out
    // again, and the second close must be refused.
    EXPECT_EQ(fs.close(handle).code, dos::kInvalidHandle);
    EXPECT_EQ(fs.seek(-1, 0, From::start).code, dos::kInvalidHandle);
}

TEST_F(HostFileSystemTest, AnythingButARegularFileIsACharacterDevice) {
    const HostReply h = fs.open("C:\\dev\\null", Access::read_write);
    ASSERT_TRUE(h.ok());
    const HostReply info = fs.device_information(static_cast<int>(h.value));
    EXPECT_NE(info.value & kCharacterDevice, 0);
    // The information word is written back as it was read with one bit added, so the device's
    // other bits keep their values.
    EXPECT_TRUE(fs.set_device_information(static_cast<int>(h.value), static_cast<unsigned>(info.value) | kRawMode).ok());
    fs.close(static_cast<int>(h.value));
}

TEST_F(HostFileSystemTest, TheSearchReportsMatchingNormalFilesInByteOrder) {
    for (const char* name : {"b.mth", "A.MTH", "c.txt", ".hidden.mth"}) write_file(path(name), "x");
    ASSERT_EQ(::mkdir(path("d.mth").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(path("b.mth").c_str(), path("l.mth").c_str()), 0);
    ASSERT_EQ(::symlink("/nowhere", path("dangling.mth").c_str()), 0);
    // Left out are "c.txt", which the pattern does not match, the name with a leading dot, the
    // directory "d.mth" and the link that leads nowhere. "l.mth" stays in because its target is a
    // regular file.
    EXPECT_EQ(found(dos("*.MTH")), (std::vector<std::string>{"A.MTH", "b.mth", "l.mth"}));
    EXPECT_EQ(found(dos("B.MTH")), (std::vector<std::string>{"b.mth"}));
    EXPECT_EQ(found(dos("*.DOC")), std::vector<std::string>{});
    SearchArea area;
    // A missing directory and a pattern without matches have different codes, which found() cannot
    // show.
    EXPECT_EQ(fs.find_first(dos("NODIR\\*.*"), area).code, dos::kPathNotFound);
    EXPECT_EQ(fs.find_first(dos("*.DOC"), area).code, dos::kNoSuchFile);
}

TEST_F(HostFileSystemTest, RemoveFindsTheEntryWhateverItsCase) {
    write_file(path("gone.mth"), "x");
    EXPECT_TRUE(fs.remove(dos("GONE.MTH")).ok());
    EXPECT_FALSE(file_exists(path("gone.mth")));
    EXPECT_EQ(fs.remove(dos("GONE.MTH")).code, dos::kNoSuchFile);
}

TEST_F(HostFileSystemTest, TheOneDriveIsCAndItsDirectoryIsTheWorkingDirectory) {
    EXPECT_EQ(fs.current_drive(), 'C');
    EXPECT_TRUE(fs.drive_exists('C'));
    EXPECT_FALSE(fs.drive_exists('A'));
    EXPECT_FALSE(fs.drive_exists('c'));
    char cwd[PATH_MAX];
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    release_held_directories();
    std::string directory;
    EXPECT_TRUE(fs.current_directory('C', directory).ok());
    // The reply holds neither the drive nor a leading separator, so "C:\" is put before it; the
    // substr drops the trailing backslash that dos("") leaves.
    EXPECT_EQ("C:\\" + directory, dos("").substr(0, dos("").size() - 1));
    // An unknown drive is reported as a critical failure, not as a plain DOS code.
    EXPECT_EQ(fs.current_directory('D', directory).critical.code, critical::kUnknownUnit);
    ASSERT_EQ(::chdir("/"), 0);
    release_held_directories();
    EXPECT_TRUE(fs.current_directory('C', directory).ok());
    // With the leading separator left off, the root directory is an empty string.
    EXPECT_EQ(directory, "");
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST(HostPaths, HostNamesMapOntoFullPathNamesAndBackExactly) {
    struct Case {
        const char* host;  // a host path from the root, without its leading "/"
        const char* text;  // as a full path name writes it
    };
    // Backslash and bar have meanings of their own in a full path name, so inside a host name they
    // are written as a bar and two hex digits, 5C or 7C. The bar must be escaped as well: "p|5Cq"
    // becomes "p|7C5Cq", which reads back as "p|5Cq", whereas left alone it would read back as
    // "p\q". Other bytes pass unchanged, control and high ones included.
    const Case cases[] = {
        {"work/doc", "work\\doc"},
        {"a\\b", "a|5Cb"},
        {"p|q", "p|7Cq"},
        {"p|5Cq", "p|7C5Cq"},
        {"x|y\\z/w", "x|7Cy|5Cz\\w"},
        {"\x01 \"+,;=[]\xff", "\x01 \"+,;=[]\xff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_path_text(c.host), c.text) << c.host;
        EXPECT_EQ(plain_host_path(std::string("C:\\") + c.text), std::string("/") + c.host) << c.host;
    }
    // A "|" that begins no pair of hex digits stands for itself.
    EXPECT_EQ(plain_host_path("C:\\A|\\B|5"), "/A|/B|5");
}

TEST_F(HostFileSystemTest, AWorkingDirectoryOfAnyBytesIsFoundAgain) {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const std::string odd = path("a\\b|c");
    ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    // Were the backslash in the odd name taken for a separator, the path would lead into this
    // directory instead.
    ASSERT_EQ(::mkdir(path("a").c_str(), 0755), 0);
    ASSERT_EQ(::chdir(odd.c_str()), 0);
    std::string directory;
    ASSERT_TRUE(fs.current_directory('C', directory).ok());
    // Going back before the file is looked up means that the full path name alone must lead to the
    // odd directory.
    ASSERT_EQ(::chdir(cwd), 0);
    release_held_directories();
    write_file(odd + "/DOC.MTH", "odd");
    EXPECT_EQ(contents("C:\\" + directory + "\\DOC.MTH"), "odd");
    EXPECT_EQ(plain_host_path("C:\\" + directory), odd);
}

TEST_F(HostFileSystemTest, WriteAccessIsNeverGrantedThroughALink) {
    write_file(path("target"), "t");
    ASSERT_EQ(::symlink(path("target").c_str(), path("SYM.MTH").c_str()), 0);
    ASSERT_EQ(::symlink(path("made").c_str(), path("DANGLING.MTH").c_str()), 0);
    // A hard link is a regular file with a link count of two, so it cannot be told by its type as
    // a symbolic link can. Writing through it would change "target" as well.
    ASSERT_EQ(::link(path("target").c_str(), path("HARD.MTH").c_str()), 0);
    for (const char* name : {"SYM.MTH", "DANGLING.MTH", "HARD.MTH", "sym.mth"}) {
        for (const Access access : {Access::write, Access::read_write}) {
            const HostReply h = fs.open(dos(name), access);
            EXPECT_EQ(h.code, dos::kAccessDenied) << name;
            // An extended code of 0 keeps this refusal apart from one caused by sharing or a lock.
            EXPECT_EQ(h.extended, 0) << name;
        }
    }
    EXPECT_EQ(read_file(path("target")), "t");
    EXPECT_FALSE(file_exists(path("made")));
    EXPECT_EQ(contents(dos("SYM.MTH")), "t");  // reading follows the link
    EXPECT_EQ(contents(dos("HARD.MTH")), "t");
}

TEST_F(HostFileSystemTest, IdentitiesTellDocumentsApartWhateverTheirNames) {
    write_file(path("A"), "a");
    write_file(path("B"), "b");
    ASSERT_EQ(::link(path("A").c_str(), path("A2").c_str()), 0);
    // The handle is closed before the identities are compared, so an identity has to stay
    // meaningful without its open file.
    const auto id = [this](const std::string& full) {
        const HostReply h = fs.open(full, Access::read);
        const FileIdentity i = fs.identity(static_cast<int>(h.value));
        fs.close(static_cast<int>(h.value));
        return i;
    };
    EXPECT_TRUE(same_file(id(dos("A")), id(dos("A2"))));
    EXPECT_FALSE(same_file(id(dos("A")), id(dos("B"))));
    EXPECT_FALSE(id("C:\\dev\\null").known);  // a device has none
}

TEST_F(HostFileSystemTest, LocksConflictAsReadersAndWritersDo) {
    write_file(path("DOC"), "x");
    // Each call opens the document anew. The locks conflict between handles of this one process,
    // so they belong to the open handle and not to the process.
    const auto opened = [this] { return static_cast<int>(fs.open(dos("DOC"), Access::read).value); };
    const int first = opened();
    const int second = opened();
    EXPECT_TRUE(fs.lock(first, false).ok());
    EXPECT_TRUE(fs.lock(second, false).ok());
    // Closing gives up this handle's shared lock, but the first handle still has its own, so the
    // writer below is refused until that one is closed too.
    fs.close(second);
    const int writer = opened();
    const HostReply refused = fs.lock(writer, true);
    EXPECT_EQ(refused.code, dos::kAccessDenied);
    EXPECT_TRUE(refused.sharing_or_lock());
    fs.close(first);
    EXPECT_TRUE(fs.lock(writer, true).ok());
    // Removing a document another holds locked is refused; it stays.
    const HostReply removed = fs.remove(dos("DOC"));
    EXPECT_EQ(removed.code, dos::kAccessDenied);
    EXPECT_TRUE(removed.sharing_or_lock());
    EXPECT_TRUE(file_exists(path("DOC")));
    fs.close(writer);
    EXPECT_TRUE(fs.remove(dos("doc")).ok());
    EXPECT_FALSE(file_exists(path("DOC")));

    const HostReply device = fs.open("C:\\dev\\null", Access::read);
    // A device has nothing to lock against, and the request succeeds rather than being refused.
    EXPECT_TRUE(fs.lock(static_cast<int>(device.value), true).ok());
    fs.close(static_cast<int>(device.value));
}

TEST_F(HostFileSystemTest, RemovingALinkRemovesTheLinkAlone) {
    write_file(path("target"), "t");
    ASSERT_EQ(::symlink(path("target").c_str(), path("LINK").c_str()), 0);
    EXPECT_TRUE(fs.remove(dos("link")).ok());
    EXPECT_FALSE(file_exists(path("LINK")));
    EXPECT_EQ(read_file(path("target")), "t");
}

// The one mapping of the host's error numbers: what each becomes in the DOS
// terms the text-file layer reads.
TEST(HostRefusal, ErrorNumbersBecomeDosCodes) {
    struct Case {
        int error;
        HostCall call;
        int code;
        int extended;
        int critical;  // the critical failure code, or -1 for none
    };
    // The same error can mean different things by call: ENOSPC is a missing directory entry for
    // create, a general failure for close and, in the loop at the end, a short write for write.
    // Rows with a critical code expect both DOS codes to be 0.
    const Case cases[] = {
        {ENOENT, HostCall::open, dos::kNoSuchFile, 0, -1},
        {ENOTDIR, HostCall::open, dos::kPathNotFound, 0, -1},
        {ELOOP, HostCall::open, dos::kPathNotFound, 0, -1},
        {EMFILE, HostCall::open, dos::kNoHandleLeft, 0, -1},
        {ENFILE, HostCall::create, dos::kNoHandleLeft, 0, -1},
        {EACCES, HostCall::open, dos::kAccessDenied, 0, -1},
        {EPERM, HostCall::remove, dos::kAccessDenied, 0, -1},
        {EISDIR, HostCall::open, dos::kAccessDenied, 0, -1},
        {EBUSY, HostCall::remove, dos::kAccessDenied, dos::kSharingViolation, -1},
        {ETXTBSY, HostCall::open, dos::kAccessDenied, dos::kSharingViolation, -1},
        {EAGAIN, HostCall::read, dos::kAccessDenied, dos::kLockViolation, -1},
        {ENOSPC, HostCall::create, dos::kAccessDenied, dos::kNoDirectoryEntry, -1},
        {EDQUOT, HostCall::create, dos::kAccessDenied, dos::kNoDirectoryEntry, -1},
        {ENOSPC, HostCall::close, dos::kGeneralFailure, 0, -1},
        {EEXIST, HostCall::create, dos::kAccessDenied, dos::kSharingViolation, -1},
        {EAGAIN, HostCall::lock, dos::kAccessDenied, dos::kLockViolation, -1},
        {EFBIG, HostCall::seek, dos::kGeneralFailure, 0, -1},
        {ENAMETOOLONG, HostCall::open, dos::kNameTooLong, 0, -1},
        {EBADF, HostCall::close, dos::kInvalidHandle, 0, -1},
        {EINVAL, HostCall::seek, dos::kGeneralFailure, 0, -1},
        {EROFS, HostCall::create, 0, 0, critical::kWriteProtected},
        {EIO, HostCall::read, 0, 0, critical::kGeneralFailure},
        {ENXIO, HostCall::open, 0, 0, critical::kUnknownUnit},
        {ENODEV, HostCall::current_directory, 0, 0, critical::kUnknownUnit},
    };
    for (const Case& c : cases) {
        const HostReply reply = host_refusal(c.error, c.call);
        // A critical failure must count as a refusal even though its DOS code is 0, so ok() cannot
        // go by the code alone.
        EXPECT_FALSE(reply.ok()) << c.error;
        EXPECT_EQ(reply.code, c.code) << c.error;
        EXPECT_EQ(reply.extended, c.extended) << c.error;
        // None is -1 and the test is for 0 or more, so a critical code of 0 would still count as
        // reported.
        EXPECT_EQ(reply.critical.reported, c.critical >= 0) << c.error;
        if (c.critical >= 0) {
            EXPECT_EQ(reply.critical.code, c.critical) << c.error;
            EXPECT_TRUE(reply.critical.disk) << c.error;
        }
    }
    // A write the disk has no room for is a short write of no bytes.
    for (int error : {ENOSPC, EDQUOT, EFBIG}) {
        const HostReply reply = host_refusal(error, HostCall::write);
        EXPECT_TRUE(reply.ok()) << error;
        EXPECT_EQ(reply.value, 0) << error;
    }
}

}  // namespace
}  // namespace korvel::platform
