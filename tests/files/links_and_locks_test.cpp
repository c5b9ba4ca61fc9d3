// Documents reached by more than one name, and documents other processes
// hold: the identity check, the links refused for writing, the locks taken
// by the open operations and the names a delete removed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/files_support.hpp"
#include "files/text_files.hpp"
#include "errors/error_numbers.hpp"

namespace korvel::files {
namespace {

using testing::file_exists;
using testing::raised;
using testing::read_file;
using testing::write_file;

// A handle of the test's own on a file, as another process would hold it:
// flock conflicts between two opens of one file whoever makes them.
class OtherHandle {
public:
    explicit OtherHandle(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {}
    ~OtherHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;
    // Whether the lock can be had now; it is let go again at once.
    bool can_lock(int operation) {
        if (::flock(fd_, operation | LOCK_NB) != 0) return false;
        ::flock(fd_, LOCK_UN);
        return true;
    }
    bool lock(int operation) { return ::flock(fd_, operation | LOCK_NB) == 0; }

private:
    int fd_;
};

class LinksAndLocksTest : public testing::FilesTest {
protected:
    void SetUp() override { write_file(path("DOC.MTH"), "ONE\r\n"); }
};

TEST_F(LinksAndLocksTest, TwoNamesOfOneDocumentConflictAsOneNameDoes) {
    ASSERT_EQ(::symlink(".", path("SUB").c_str()), 0);
    ASSERT_EQ(::link(path("DOC.MTH").c_str(), path("SAME.MTH").c_str()), 0);
    // One document may be read on several channels, by any of its names.
    open_for_reading("DOC.MTH", 1);
    open_for_reading("SUB\\DOC.MTH", 2);
    open_for_reading("SAME.MTH", 3);
    close_all_channels();
    ASSERT_EQ(::unlink(path("SAME.MTH").c_str()), 0);  // a second name is refused for appending

    open_for_reading("SUB\\DOC.MTH", 1);
    EXPECT_EQ(raised([] { open_for_appending("DOC.MTH", 2); }), errors::kFileAlreadyOpen);
    close_all_channels();
    open_for_appending("DOC.MTH", 1);
    EXPECT_EQ(raised([] { open_for_reading("SUB\\DOC.MTH", 2); }), errors::kFileAlreadyOpen);
    EXPECT_EQ(raised([] { open_for_appending("sub/doc.mth", 2); }), errors::kFileAlreadyOpen);
    write_line(1, "TWO");
    close_all_channels();
    EXPECT_EQ(read_file(path("DOC.MTH")), "ONE\r\n");  // not created by this run: it gets no byte
}

TEST_F(LinksAndLocksTest, NothingIsWrittenThroughALink) {
    write_file(path("OTHER"), "other");
    ASSERT_EQ(::symlink("OTHER", path("SYM.MTH").c_str()), 0);
    ASSERT_EQ(::symlink("MADE", path("DANGLING.MTH").c_str()), 0);
    ASSERT_EQ(::symlink("DOC.MTH", path("low.mth").c_str()), 0);
    ASSERT_EQ(::link(path("OTHER").c_str(), path("HARD.MTH").c_str()), 0);
    for (const char* name : {"SYM.MTH", "DANGLING.MTH", "LOW.MTH", "HARD.MTH"}) {
        EXPECT_EQ(raised([&] { open_for_appending(name, 1); }), errors::kPathFileAccessError) << name;
    }
    EXPECT_EQ(read_file(path("OTHER")), "other");
    EXPECT_EQ(read_file(path("DOC.MTH")), "ONE\r\n");
    EXPECT_FALSE(file_exists(path("MADE")));
    // Reading follows them.
    open_for_reading("SYM.MTH", 1);
    open_for_reading("HARD.MTH", 2);
    EXPECT_EQ(read_line(1).view(), "other");
}

TEST_F(LinksAndLocksTest, AnOpenChannelHoldsTheLockOfItsDocument) {
    OtherHandle other(path("DOC.MTH"));
    open_for_reading("DOC.MTH", 1);
    EXPECT_TRUE(other.can_lock(LOCK_SH));
    EXPECT_FALSE(other.can_lock(LOCK_EX));
    close_all_channels();
    open_for_appending("DOC.MTH", 1);
    EXPECT_FALSE(other.can_lock(LOCK_SH));
    close_all_channels();
    EXPECT_TRUE(other.can_lock(LOCK_EX));
}

TEST_F(LinksAndLocksTest, ALockHeldElsewhereIsPermissionDeniedAndNothingIsWritten) {
    {
        OtherHandle other(path("DOC.MTH"));
        ASSERT_TRUE(other.lock(LOCK_EX));
        EXPECT_EQ(raised([] { open_for_reading("DOC.MTH", 1); }), errors::kPermissionDenied);
        EXPECT_EQ(raised([] { open_for_appending("DOC.MTH", 1); }), errors::kPermissionDenied);
        EXPECT_EQ(raised([] { delete_file("DOC.MTH"); }), errors::kPermissionDenied);
    }
    {
        OtherHandle other(path("DOC.MTH"));
        ASSERT_TRUE(other.lock(LOCK_SH));
        EXPECT_EQ(raised([] { open_for_appending("DOC.MTH", 1); }), errors::kPermissionDenied);
        open_for_reading("DOC.MTH", 1);
        close_all_channels();
    }
    EXPECT_EQ(read_file(path("DOC.MTH")), "ONE\r\n");
}

TEST_F(LinksAndLocksTest, DeletingALinkRemovesTheLinkAlone) {
    ASSERT_EQ(::symlink("DOC.MTH", path("LINK.MTH").c_str()), 0);
    delete_file("link.mth");
    EXPECT_FALSE(file_exists(path("LINK.MTH")));
    EXPECT_EQ(read_file(path("DOC.MTH")), "ONE\r\n");
}

TEST_F(LinksAndLocksTest, ADocumentMadeAgainByAnotherAfterThisRunDeletedItIsNotAppendedTo) {
    write_file(path("DOC5.MTH"), "old\r\n");
    delete_file("DOC5.MTH");
    write_file(path("DOC5.MTH"), "theirs\r\n");  // another process's
    EXPECT_EQ(raised([] { open_for_appending("DOC5.MTH", 1); }), errors::kPermissionDenied);
    EXPECT_EQ(read_file(path("DOC5.MTH")), "theirs\r\n");

    // Made by this run itself, it is written as any other; once more opened
    // for appending, it was there before that open and gets nothing more.
    ASSERT_EQ(::unlink(path("DOC5.MTH").c_str()), 0);
    open_for_appending("DOC5.MTH", 1);
    write_line(1, "mine");
    close_all_channels();
    open_for_appending("DOC5.MTH", 1);
    write_line(1, "more");
    close_all_channels();
    EXPECT_EQ(read_file(path("DOC5.MTH")), "mine\r\n");
}

// The directory is listed once, and the run's own creates and deletes are
// kept in what it found: a case variant another process makes after that is
// not seen, and is left as it is.
TEST_F(LinksAndLocksTest, ACaseVariantMadeAfterTheListingIsLeftAlone) {
    write_file(path("DOC5.MTH"), "old\r\n");
    delete_file("DOC5.MTH");
    write_file(path("doc5.mth"), "theirs\r\n");
    open_for_appending("DOC5.MTH", 1);
    write_line(1, "mine");
    close_all_channels();
    EXPECT_EQ(read_file(path("doc5.mth")), "theirs\r\n");
    EXPECT_EQ(read_file(path("DOC5.MTH")), "mine\r\n");
}

}  // namespace
}  // namespace korvel::files
