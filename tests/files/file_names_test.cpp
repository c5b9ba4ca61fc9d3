/*
 * Checks how full_path_name turns a name given by the program into a full upper-case path on drive
 * C, and how device_word recognises a device at the start of a name. Relative names are completed
 * from the current directory, so the fixture's fresh directory gives a known prefix, which
 * dos_path rebuilds for the expected values. Refused names are compared by the error number they
 * raise.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "files/file_names.hpp"
#include "files/files_support.hpp"
#include "errors/error_numbers.hpp"

namespace korvel::files {
namespace {

using namespace std::string_literals;
using testing::raised;

class FileNamesTest : public testing::FilesTest {};

std::string full(const std::string& name) { return full_path_name(name).path; }

TEST_F(FileNamesTest, NamesArePutIntoTheirNormalForm) {
    struct Case {
        std::string name;
        std::string expected;
    };
    // Without a dot, the characters after the eighth become the extension: ABCDEFGHIJ gives
    // ABCDEFGH.IJ. An extension is cut to three characters, a zero byte ends the name, and bytes
    // such as E9 stay as they are. A slash in the name is kept as a slash, which is why one
    // expected value adds "/A5.MTH" outside dos_path, where it would become a backslash.
    const Case cases[] = {
        {"doc5.mth", dos_path("DOC5.MTH")},
        {"DOC5.MTH", dos_path("DOC5.MTH")},
        {"ABCDEFGHIJ", dos_path("ABCDEFGH.IJ")},
        {"A.MTHX", dos_path("A.MTH")},
        {".\\A5.MTH", dos_path("A5.MTH")},
        {"A5.MTH", dos_path("A5.MTH")},
        {"./sub/./a5.mth", dos_path("SUB") + "/A5.MTH"},
        {"c:x", dos_path("X")},
        {"SUB\\..\\X", dos_path("X")},
        {"X.", dos_path("X.")},
        {"A\0B"s, dos_path("A")},
        {"\xe9t\xe9.mth", dos_path("\xe9T\xe9.MTH")},
        {"\\WORK\\DOC.MTH", "C:\\WORK\\DOC.MTH"},
        {"c:/work/doc.mth", "C:/WORK/DOC.MTH"},
        {"\\WORK\\..", "C:\\"},
        {"\\", "C:\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(full(c.name), c.expected) << c.name;
}

TEST_F(FileNamesTest, TheCurrentDirectoryKeepsItsCaseAndCharacters) {
    // This directory breaks the rules for names given by the program, with its lower case, space,
    // plus sign and several dots, yet it must be taken over unchanged.
    const std::string odd = "Mixed Case+dir.long.name";
    ASSERT_EQ(::mkdir(path(odd).c_str(), 0755), 0);
    testing::CurrentDirectory inside(path(odd));
    EXPECT_EQ(full("doc.mth"), dos_path(odd + "\\DOC.MTH"));
    EXPECT_EQ(full("..\\doc.mth"), dos_path("DOC.MTH"));
}

TEST_F(FileNamesTest, DotDotAboveTheRootIsRefused) {
    testing::CurrentDirectory root("/");
    EXPECT_EQ(full("A5.MTH"), "C:\\A5.MTH");
    EXPECT_EQ(raised([] { full_path_name("..\\A5.MTH"); }), errors::kBadFileName);
    // The first dot-dot removes X and the second has nothing left to remove; stopping exactly at
    // the root is allowed.
    EXPECT_EQ(raised([] { full_path_name("\\X\\..\\..\\A5.MTH"); }), errors::kBadFileName);
}

TEST_F(FileNamesTest, NamesTheSystemCannotHoldAreRefused) {
    // Nine characters before a dot are refused, although a long name without a dot is split. The
    // plus sign in A.MTH+ is refused even though a fourth extension character would be dropped.
    const std::string refused[] = {
        ".MTH", "A+B.MTH", "A;B5.MTH", "AB:C5.MTH", "A\"B", "A,B", "A<B", "A=B", "A>B", "A[B", "A]B", "A|B",
        "A\tB", "A\x1f", "A.B.C", "ABCDEFGHI.TXT", "...", "..X\\A", "A.MTH+", "LPT1:5.MTH",
    };
    for (const std::string& name : refused) {
        EXPECT_EQ(raised([&] { full_path_name(name); }), errors::kBadFileName) << name;
    }
}

TEST_F(FileNamesTest, OnlyDriveCExists) {
    EXPECT_EQ(raised([] { full_path_name("D:X.MTH"); }), errors::kDeviceUnavailable);
    EXPECT_EQ(raised([] { full_path_name("a:\\X"); }), errors::kDeviceUnavailable);
    // The drive is tested before the characters.
    EXPECT_EQ(raised([] { full_path_name("Z:A+B"); }), errors::kDeviceUnavailable);
}

TEST_F(FileNamesTest, ThePathMayHoldTheHostsLimitLessOne) {
    // From the root: "C:", then components, the last one filling up.
    std::string name = "\\";
    while (2 + name.size() + 30 < kLongestFullPath) name += "ABCDEFGH\\";
    // The loop above leaves 22 to 30 characters. Steps of two bring that down to 7 or 8, so the
    // run of X fits one name part and the path ends exactly at the limit.
    std::size_t left = kLongestFullPath - 2 - name.size();
    for (; left > 8; left -= 2) name += "A\\";
    name += std::string(left, 'X');
    EXPECT_EQ(full(name).size(), kLongestFullPath);
    EXPECT_EQ(raised([&] { full_path_name(name + "\\Z"); }), errors::kBadFileName);
}

TEST_F(FileNamesTest, PatternsAreMarked) {
    EXPECT_TRUE(full_path_name("*.MTH").pattern);
    EXPECT_TRUE(full_path_name("A?").pattern);
    EXPECT_FALSE(full_path_name("A.MTH").pattern);
    // A dropped fourth extension character leaves no mark.
    EXPECT_FALSE(full_path_name("A.MTH*").pattern);
}

TEST_F(FileNamesTest, ACurrentDirectoryThatCannotBeReadIsADeviceUnavailable) {
    const std::string gone = path("gone");
    ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
    testing::CurrentDirectory inside(gone);
    // The process stays in the removed directory, so the host can no longer give its path.
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    EXPECT_EQ(raised([] { full_path_name("A.MTH"); }), errors::kDeviceUnavailable);
    // A name from the root needs no current directory.
    EXPECT_EQ(full("\\A.MTH"), "C:\\A.MTH");
}

TEST(DeviceWordTest, TheFifthCharacterMustBeAColon) {
    struct Case {
        const char* name;
        DeviceWord word;
    };
    // The colon must come right after a four-letter word: LPT1X: has it one place too late, and
    // the drive in C:LPT1: moves the word away from the start.
    const Case cases[] = {
        {"KYBD:5.MTH", DeviceWord::kybd}, {"scrn:", DeviceWord::scrn}, {"Cons:X", DeviceWord::cons},
        {"COM1:9600", DeviceWord::com1}, {"com2:", DeviceWord::com2}, {"LPT1:5.MTH", DeviceWord::lpt1},
        {"lpt2:", DeviceWord::lpt2},      {"LPT3:", DeviceWord::lpt3}, {"PIPE:5.MTH", DeviceWord::pipe},
        {"LPT1", DeviceWord::none},       {"LPT4:", DeviceWord::none}, {"LPT1X:", DeviceWord::none},
        {"NUL:", DeviceWord::none},       {"C:LPT1:", DeviceWord::none}, {"", DeviceWord::none},
    };
    for (const Case& c : cases) EXPECT_EQ(device_word(c.name), c.word) << c.name;
}

}  // namespace
}  // namespace korvel::files
