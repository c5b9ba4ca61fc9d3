// korvel-all of the build directory (beside the built korvel) over several
// documents in a fresh temporary directory: its lines, its exit status, and
// the documents it makes, byte for byte the ones korvel alone makes.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

// Runs korvel-all with the arguments in `dir`, standard input empty.
RunResult run_korvel_all(const std::string& dir, const std::vector<std::string>& args) {
    std::vector<std::string> command = {KORVEL_ALL_SCRIPT};
    command.insert(command.end(), args.begin(), args.end());
    return run_command(dir, command, "");
}

// What korvel alone makes of `document` (under the name `name`).
std::string korvel_alone(const std::string& name, const std::string& document) {
    TempDir dir;
    write_file(dir.file(name + ".MTH"), document);
    const RunResult r = run_korvel(dir.path(), {name}, "\r");
    EXPECT_EQ(r.status, 0) << r.out;
    return read_file(dir.file(name + "5.MTH"));
}

// Continued lines, known and unknown escapes, bytes above 127, an empty
// line, and a last line ending in "~" (not written).
const std::string kFirst = "Period~\r\n T = 2\x7f" "03c0~\r\n" "\x7f" "03c0 stays\r\n\r\n\x80\xff\r\nlast~\r\n";
const std::string kSecond = "\x7f" "2211 E\x7f" "03b1\x7f" "03b2\r\nx~\ry\x1a" "after the end\r\n";

TEST(Batch, ConvertsEveryDocumentAndGoesOnAfterAFailure) {
    TempDir dir;
    write_file(dir.file("ONE.MTH"), kFirst);
    std::filesystem::create_directory(dir.file("sub"));
    write_file(dir.file("sub/two.mth"), kSecond);

    const RunResult r = run_korvel_all(dir.path(), {"one", "missing", "sub/two.mth"});
    EXPECT_EQ(r.out,
              "one: converted to ONE5.MTH\n"
              "missing: File not found\n"
              "sub/two.mth: converted to sub/TWO5.MTH\n");
    EXPECT_EQ(r.status, 1);

    EXPECT_EQ(read_file(dir.file("ONE5.MTH")), korvel_alone("ONE", kFirst));
    EXPECT_EQ(read_file(dir.file("sub/TWO5.MTH")), korvel_alone("TWO", kSecond));
    EXPECT_FALSE(file_exists(dir.file("MISSING5.MTH")));
    EXPECT_FALSE(file_exists(dir.file("sub/two5.mth")));
    // Nothing else was left: the two documents, the two made, the directory.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 5);
}

TEST(Batch, ExitStatusAndLineForEachOutcome) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    const std::vector<Case> cases = {
        {{"one", "ONE.MTH"}, "one: converted to ONE5.MTH\nONE.MTH: converted to ONE5.MTH\n", 0},
        {{"abcdefgh"}, "abcdefgh: Filename too long.Maximum 7 characters.\n", 1},
        {{"nodir/one"}, "nodir/one: Path not found\n", 1},
        {{"one", "c:one"}, "one: converted to ONE5.MTH\nc:one: converted to C:ONE5.MTH\n", 0},
        {{"d:one"}, "d:one: Device unavailable\n", 1},
        {{""}, ": Bad file name\n", 1},
        {{}, "", 2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("ONE.MTH"), kFirst);
        const RunResult r = run_korvel_all(dir.path(), c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.status, c.status) << shown;
    }
}

}  // namespace
}  // namespace korvel::testing
