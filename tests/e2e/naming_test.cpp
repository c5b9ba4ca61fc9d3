/*
 * Runs korvel with names that are too long and checks the refusal, its key prompt and the exit
 * status. kRefusal stops right after the prompt, so a test that compares output appends what its
 * own input adds: a line end, a break, a report or a second prompt. Two tests also require the
 * directory to stay empty, so a refused name must leave no file behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

constexpr char kRefusal[] =
    "\r\n\r\nFilename too long.Maximum 7 characters.\r\n"
    "Rename your file and restart the procedure.\r\n"
    "Press any key";

TEST(Naming, ATooLongNameIsRefusedBeforeAnyFileIsTouched) {
    TempDir dir;
    const RunResult r = run_korvel(dir.path(), {"ABCDEFGH"}, "\r\n");
    EXPECT_EQ(r.out, std::string(kRefusal) + "\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Naming, TheRefusalPromptWaitsForItsAnswer) {
    TempDir dir;
    RunResult r = run_korvel(dir.path(), {"abcdefgh.mth"}, "");
    EXPECT_EQ(r.out, std::string(kRefusal) +
                         "\r\nInput past end of file in module KORVEL   at address 0F2C:006C\r\n");
    EXPECT_EQ(r.status, 255);

    r = run_korvel(dir.path(), {"ABCDEFGH"}, "no\x03");
    EXPECT_EQ(r.out, std::string(kRefusal) + "*Break*");
    EXPECT_EQ(r.status, 0);

    r = run_korvel(dir.path(), {"ABCDEFGH"}, "a,b\r\"a,b\"\r");
    EXPECT_EQ(r.out, std::string(kRefusal) + "a,b\r\n\r\nRedo from start\r\nPress any key\"a,b\"\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Naming, ArgumentsAreJoinedAsOneTail) {
    TempDir dir;
    // "AB CD EF" is 8 characters with its blanks.
    const RunResult r = run_korvel(dir.path(), {"ab", "cd", "ef"}, "\r");
    EXPECT_EQ(r.out, std::string(kRefusal) + "\r\n");
}

}  // namespace
}  // namespace korvel::testing

namespace korvel::testing {
namespace {

// A closed output pipe does not end the run: refused writes are passed over.
TEST(Naming, AClosedOutputPipeIsPassedOver) {
    TempDir dir;
    write_file(dir.file("in"), "\r\n");
    // The sleep lets true exit first, so korvel writes to a pipe without a reader. Its status goes
    // through a file because the pipeline gives only that of true.
    const std::string command = "cd '" + dir.path() + "' && (sleep 0.2; '" + korvel_binary() +
                                "' ABCDEFGH < in; echo $? > status) | true";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(dir.file("status")), "0\n");
}

}  // namespace
}  // namespace korvel::testing
