/*
 * Checks delete_file against real entries in a fresh current directory. Tests set up files,
 * directories and links with host calls or the text-file layer, delete by name or pattern, then
 * look at the directory to see what went and what stayed. Where a call must fail, raised runs it
 * and gives the error number to compare.
 */
#include <gtest/gtest.h>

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
using testing::write_file;

class DeletingTest : public testing::FilesTest {};

TEST_F(DeletingTest, TheNameMatchesWhateverTheCaseOfItsLetters) {
    write_file(path("doc5.mth"), "x");
    write_file(path("doc.mth"), "y");
    delete_file("DOC5.MTH");
    EXPECT_FALSE(file_exists(path("doc5.mth")));
    EXPECT_TRUE(file_exists(path("doc.mth")));
}

TEST_F(DeletingTest, PatternsMatchNormalFilesOnNamePartAndExtension) {
    for (const char* name : {"a.mth", "AB.MTH", "abc.mth", "A.TXT", "B", ".hidden.mth", "x.y.mth"}) {
        write_file(path(name), "x");
    }
    ASSERT_EQ(::mkdir(path("dir.mth").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((dir() + "/dir.mth").c_str(), path("link.mth").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", path("null.mth").c_str()), 0);
    ASSERT_EQ(::symlink((dir() + "/B").c_str(), path("file.mth").c_str()), 0);

    // The question mark before the dot stands for one character or none: a.mth and AB.MTH go,
    // while abc.mth has one too many.
    delete_file("A?.MTH");
    EXPECT_FALSE(file_exists(path("a.mth")));
    EXPECT_FALSE(file_exists(path("AB.MTH")));
    EXPECT_TRUE(file_exists(path("abc.mth")));

    delete_file("*.MTH");
    EXPECT_FALSE(file_exists(path("abc.mth")));
    EXPECT_FALSE(file_exists(path("x.y.mth")));
    EXPECT_FALSE(file_exists(path("file.mth")));  // a link to a normal file is one
    // B is the target of file.mth, so its survival shows that deleting a link removes the link
    // alone.
    EXPECT_TRUE(file_exists(path("B")));
    for (const char* kept : {"A.TXT", ".hidden.mth", "dir.mth", "link.mth", "null.mth"}) {
        EXPECT_TRUE(file_exists(path(kept))) << kept;
    }
    // Entries ending in .mth still exist here, but a hidden name, a directory and links to a
    // directory or a device do not count as matches.
    EXPECT_EQ(raised([] { delete_file("*.MTH"); }), errors::kFileNotFound);
    // This pattern also takes B, which has no extension at all.
    delete_file("*.*");
    EXPECT_FALSE(file_exists(path("A.TXT")));
    EXPECT_FALSE(file_exists(path("B")));
}

TEST_F(DeletingTest, NothingToDeleteIsFileNotFound) {
    EXPECT_EQ(raised([] { delete_file("NONE.MTH"); }), errors::kFileNotFound);
    EXPECT_EQ(raised([] { delete_file("NODIR\\NONE.MTH"); }), errors::kFileNotFound);
    write_file(path(".hidden"), "x");
    EXPECT_EQ(raised([] { delete_file("*"); }), errors::kFileNotFound);
}

TEST_F(DeletingTest, DeviceWordsAndBadNamesAreBadFileNames) {
    EXPECT_EQ(raised([] { delete_file("LPT1:5.MTH"); }), errors::kBadFileName);
    EXPECT_EQ(raised([] { delete_file("A+B"); }), errors::kBadFileName);
    EXPECT_EQ(raised([] { delete_file("D:A"); }), errors::kDeviceUnavailable);
}

TEST_F(DeletingTest, ADocumentOpenOnAChannelIsNotDeleted) {
    write_file(path("doc5.mth"), "x");
    write_file(path("other.mth"), "x");
    open_for_reading("DOC5.MTH", 1);
    EXPECT_EQ(raised([] { delete_file("doc5.mth"); }), errors::kFileAlreadyOpen);
    EXPECT_TRUE(file_exists(path("doc5.mth")));
    // Closing frees doc5.mth, so the pattern below can delete it before it meets the open
    // other.mth.
    close_all_channels();
    open_for_appending("OTHER.MTH", 2);
    EXPECT_EQ(raised([] { delete_file("*.MTH"); }), errors::kFileAlreadyOpen);
    // The matches before it went; the match that is open stays.
    EXPECT_FALSE(file_exists(path("doc5.mth")));
    EXPECT_TRUE(file_exists(path("other.mth")));
}

TEST_F(DeletingTest, AnEntryWhoseNameHoldsABackslashIsTheOneDeleted) {
    ASSERT_EQ(::mkdir(path("a").c_str(), 0755), 0);
    write_file(path("a/b.mth"), "inner");
    write_file(path("a\\b.mth"), "x");
    write_file(path("p|5Cq.mth"), "x");
    write_file(path("p\\q.mth"), "kept");
    // The question mark matches the backslash inside a\b.mth. Taken as a separator, that backslash
    // would lead to a/b.mth and the wrong file would go.
    delete_file("A?B.MTH");
    // The three question marks cover |5C. Since 5C is the ASCII code of a backslash, p\q.mth
    // stands beside it to show that the name is not mistaken for that one.
    delete_file("P???Q.MTH");
    EXPECT_FALSE(file_exists(path("a\\b.mth")));
    EXPECT_FALSE(file_exists(path("p|5Cq.mth")));
    EXPECT_EQ(testing::read_file(path("a/b.mth")), "inner");
    EXPECT_EQ(testing::read_file(path("p\\q.mth")), "kept");
}

TEST_F(DeletingTest, TheConvertersClearingLeavesNoOutputDocument) {
    open_for_appending("DOC5.MTH", 1);
    write_line(1, "XXX");
    close_all_channels();
    EXPECT_EQ(testing::read_file(path("DOC5.MTH")), "XXX\r\n");
    delete_file("DOC5.MTH");
    EXPECT_FALSE(file_exists(path("DOC5.MTH")));
}

}  // namespace
}  // namespace korvel::files
