// korvel-all of the build directory (beside the built korvel) over several
// documents in a fresh temporary directory: its lines, its exit status, and
// the documents it makes, byte for byte the ones korvel alone makes; trees,
// korvel's own outputs, parallel runs, lists of names, its options, and an
// interruption.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch_support.hpp"
#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

// Runs korvel-all with the arguments in `dir`, standard input empty.
RunResult run_korvel_all(const std::string& dir, const std::vector<std::string>& args) {
    // Each argument stays an element of its own, so an empty name or one with a blank reaches the
    // script unsplit.
    std::vector<std::string> command = {KORVEL_ALL_SCRIPT};
    command.insert(command.end(), args.begin(), args.end());
    return run_command(dir, command, "");
}

// What korvel alone makes of `document` (under the name `name`).
std::string korvel_alone(const std::string& name, const std::string& document) {
    // The reference run gets a directory of its own, so that its output never mixes with the files
    // a test counts or compares.
    TempDir dir;
    write_file(dir.file(name + ".MTH"), document);
    const RunResult r = run_korvel(dir.path(), {name}, "\r");
    // An ASSERT can't stand in a function that returns a value, so a failed run is recorded here
    // with its console text and the function goes on.
    EXPECT_EQ(r.status, 0) << r.out;
    return read_file(dir.file(name + "5.MTH"));
}

// Continued lines, known and unknown escapes, bytes above 127, an empty
// line, and a last line ending in "~" (not written).
const std::string kFirst = "Period~\r\n T = 2\x7f" "03c0~\r\n" "\x7f" "03c0 stays\r\n\r\n\x80\xff\r\nlast~\r\n";
// The literals are split because a hex escape takes in every hex digit behind it: "\x7f2211" or
// "\x1aafter" would not be the bytes meant. The second line is continued across a bare CR, and
// byte 26 ends the document, so the text behind it plays no part.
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
    // One failure among the three is enough for status 1.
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

// Status 0 means that no document failed, 1 that at least one did, and 2 that the command line
// itself was refused, with nothing on standard output.
TEST(Batch, ExitStatusAndLineForEachOutcome) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    // The same document named twice is converted twice. "abcdefgh" has 8 characters, one over the
    // limit of 7. Drive C reaches the current directory, while D is not there. An empty argument
    // still counts as a document and fails with status 1, unlike no argument at all, which gives
    // 2.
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
        // A new directory for each case keeps the ONE5.MTH of one case out of the next.
        TempDir dir;
        write_file(dir.file("ONE.MTH"), kFirst);
        const RunResult r = run_korvel_all(dir.path(), c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.status, c.status) << shown;
    }
}

struct BatchResult {
    std::string out;
    std::string err;
    int status = -1;
};

// korvel-all with its standard error kept as well.
BatchResult run_batch(const std::string& dir, const std::vector<std::string>& args, const std::string& input = "") {
    // Standard error goes to a directory apart from `dir`, because the tests list the files of
    // `dir` and would find it there.
    TempDir io;
    // The word "sh" becomes $0 and the path of the error file $1. After the shift, "$@" holds the
    // script and its arguments, unchanged. The exec puts korvel-all in the shell's place, so the
    // status that comes back is its own, and the redirection creates the file even when nothing is
    // written to it.
    std::vector<std::string> command = {"/bin/sh", "-c", "e=$1; shift; exec \"$@\" 2>\"$e\"", "sh", io.file("stderr"),
                                        KORVEL_ALL_SCRIPT};
    command.insert(command.end(), args.begin(), args.end());
    const RunResult r = run_command(dir, command, input);
    return BatchResult{r.out, read_file(io.file("stderr")), r.status};
}

// The names of the directory's files that end in ".MTH" (as `*.MTH` gives
// them), in name order.
std::vector<std::string> mth_glob(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // The comparison heeds case, so a name ending in ".mth" is left out, and the size test
        // leaves out a file named just ".MTH".
        if (name.size() > 4 && name.ends_with(".MTH")) names.push_back(name);
    }
    // A directory iterator gives no fixed order. The sort is by byte value, which puts capitals
    // first: memo5.MTH comes after NOTES.MTH.
    std::sort(names.begin(), names.end());
    return names;
}

// Every file below the directory, as paths relative to it, in name order.
std::vector<std::string> files_below(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        // is_directory looks through a link but is_symlink looks at the entry itself, so links to
        // files are left out as well as links to directories. The iterator does not go down into
        // linked directories by default.
        if (!e.is_directory() && !e.is_symlink()) files.push_back(std::filesystem::relative(e.path(), dir).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A document counts as an output when its name is that of another document's output and that
// source lies beside it. Three ways of naming one are tried: from a listing, without the
// extension, and with a directory in front.
TEST(Batch, SecondRunOverItsOwnOutputsSkipsThem) {
    TempDir dir;
    write_file(dir.file("NOTES.MTH"), kFirst);
    write_file(dir.file("MEMO.MTH"), kSecond);
    write_file(dir.file("memo5.MTH"), kSecond);  // an old output in another case: skipped as well

    const BatchResult first = run_batch(dir.path(), mth_glob(dir.path()));
    EXPECT_EQ(first.out,
              "MEMO.MTH: converted to MEMO5.MTH\n"
              "NOTES.MTH: converted to NOTES5.MTH\n"
              "memo5.MTH: skipped, the output of MEMO.MTH\n");
    // A skipped document is no failure, so the status stays 0.
    EXPECT_EQ(first.err, "3 documents: 2 converted, 0 failed, 1 skipped\n");
    EXPECT_EQ(first.status, 0);

    // The list is taken afresh and now holds the outputs of the first run. The old memo5.MTH is
    // gone from it: making MEMO5.MTH replaced the file whose name differed only in case.
    const BatchResult second = run_batch(dir.path(), mth_glob(dir.path()));
    EXPECT_EQ(second.out,
              "MEMO.MTH: converted to MEMO5.MTH\n"
              "MEMO5.MTH: skipped, the output of MEMO.MTH\n"
              "NOTES.MTH: converted to NOTES5.MTH\n"
              "NOTES5.MTH: skipped, the output of NOTES.MTH\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(files_below(dir.path()), (std::vector<std::string>{"MEMO.MTH", "MEMO5.MTH", "NOTES.MTH", "NOTES5.MTH"}));
    EXPECT_EQ(read_file(dir.file("NOTES5.MTH")), korvel_alone("NOTES", kFirst));
    EXPECT_EQ(read_file(dir.file("MEMO5.MTH")), korvel_alone("MEMO", kSecond));

    // Named without its extension, or in a directory, it is skipped too; with
    // --include-outputs it is converted like any document.
    const BatchResult named = run_batch(dir.path(), {"notes5", "./MEMO5.MTH"});
    // The line begins with the name as it was given, while the source is shown as the file on
    // disk: "notes5" leads to NOTES.MTH.
    EXPECT_EQ(named.out,
              "notes5: skipped, the output of NOTES.MTH\n"
              "./MEMO5.MTH: skipped, the output of ./MEMO.MTH\n");
    const BatchResult included = run_batch(dir.path(), {"--include-outputs", "NOTES5.MTH"});
    EXPECT_EQ(included.out, "NOTES5.MTH: converted to NOTES55.MTH\n");
    // Converting an output again is expected to change no byte, since the first conversion has
    // already joined the lines and replaced the known escapes.
    EXPECT_EQ(read_file(dir.file("NOTES55.MTH")), read_file(dir.file("NOTES5.MTH")));
}

TEST(Batch, DirectoryStandsForEveryDocumentOfItsTreeInNameOrder) {
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.file("top/sub/deep"));
    fs::create_directories(dir.file("top/X.MTH"));  // a directory, not a document
    write_file(dir.file("top/B.MTH"), kFirst);
    // This one and C.Mth below show that the extension is recognised in any case; notes.txt must
    // not be converted.
    write_file(dir.file("top/a.mth"), kSecond);
    write_file(dir.file("top/notes.txt"), kFirst);
    write_file(dir.file("top/sub/C.Mth"), kFirst);
    write_file(dir.file("top/sub/deep/D.MTH"), kSecond);
    // A directory whose own name ends in .MTH is walked like any other, so this document inside it
    // must be found.
    write_file(dir.file("top/X.MTH/E.MTH"), kFirst);
    // Both link targets are relative to the link's own directory, so they mean top/sub and
    // top/B.MTH. Were this link followed, C and D would appear a second time under top/link.
    fs::create_directory_symlink("sub", dir.file("top/link"));  // not followed
    fs::create_symlink("B.MTH", dir.file("top/Y.MTH"));         // a document: a link to one

    // The order is by byte value over the whole path, capitals before small letters: B, X, Y, then
    // a and sub.
    const std::string expected =
        "top/B.MTH: converted to top/B5.MTH\n"
        "top/X.MTH/E.MTH: converted to top/X.MTH/E5.MTH\n"
        "top/Y.MTH: converted to top/Y5.MTH\n"
        "top/a.mth: converted to top/A5.MTH\n"
        "top/sub/C.Mth: converted to top/sub/C5.MTH\n"
        "top/sub/deep/D.MTH: converted to top/sub/deep/D5.MTH\n";
    // With three runs at once the documents may finish in another order than they are listed, and
    // the lines must still come in name order.
    const BatchResult r = run_batch(dir.path(), {"-j", "3", "top"});
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "6 documents: 6 converted, 0 failed\n");
    EXPECT_EQ(r.status, 0);
    // Y.MTH is missing here only because files_below leaves out links; its output Y5.MTH is a
    // regular file and is listed.
    EXPECT_EQ(files_below(dir.file("top")),
              (std::vector<std::string>{"A5.MTH", "B.MTH", "B5.MTH", "X.MTH/E.MTH", "X.MTH/E5.MTH", "Y5.MTH", "a.mth",
                                        "notes.txt", "sub/C.Mth", "sub/C5.MTH", "sub/deep/D.MTH", "sub/deep/D5.MTH"}));
    EXPECT_EQ(read_file(dir.file("top/sub/deep/D5.MTH")), korvel_alone("D", kSecond));

    // Again, with a slash after the directory: each document once more, each
    // output skipped.
    const BatchResult again = run_batch(dir.path(), {"top/"});
    // The slash is not doubled in the paths. The tree now holds twelve documents, the six sources
    // and their six outputs, and a.mth is found as the source of A5.MTH although the case differs.
    EXPECT_EQ(again.out,
              "top/A5.MTH: skipped, the output of top/a.mth\n"
              "top/B.MTH: converted to top/B5.MTH\n"
              "top/B5.MTH: skipped, the output of top/B.MTH\n"
              "top/X.MTH/E.MTH: converted to top/X.MTH/E5.MTH\n"
              "top/X.MTH/E5.MTH: skipped, the output of top/X.MTH/E.MTH\n"
              "top/Y.MTH: converted to top/Y5.MTH\n"
              "top/Y5.MTH: skipped, the output of top/Y.MTH\n"
              "top/a.mth: converted to top/A5.MTH\n"
              "top/sub/C.Mth: converted to top/sub/C5.MTH\n"
              "top/sub/C5.MTH: skipped, the output of top/sub/C.Mth\n"
              "top/sub/deep/D.MTH: converted to top/sub/deep/D5.MTH\n"
              "top/sub/deep/D5.MTH: skipped, the output of top/sub/deep/D.MTH\n");
    EXPECT_EQ(again.status, 0);
}

// One set of names, good and bad mixed, is run without -j and then with eight jobs. Standard
// output, the summary, the status and every file's content must agree.
TEST(Batch, ParallelRunsWriteTheLinesInTheOrderGiven) {
    TempDir dir;
    std::vector<std::string> args;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "D" + std::to_string(100 + i) + "X";
        // Documents 3, 10, 17 and so on are never written, so D103X is reported as not found.
        if (i % 7 != 3) write_file(dir.file(name + ".MTH"), kFirst + std::to_string(i) + "\r\n");
        // Names 5, 16, 27 and so on are replaced by one that is too long: "toolong5" has 8
        // characters. The document written under the replaced name stays unconverted.
        args.push_back(i % 11 == 5 ? "toolong" + std::to_string(i) : name);
    }
    const BatchResult one = run_batch(dir.path(), args);
    EXPECT_EQ(one.status, 1);
    std::vector<std::string> outputs;
    // The sources are read along with the outputs, in name order, so a file missing or added after
    // the second run would also make the lists differ.
    for (const std::string& f : files_below(dir.path())) outputs.push_back(read_file(dir.file(f)));

    for (const std::string& f : files_below(dir.path())) {
        // Every source name ends in X, so this suffix picks out the outputs alone. They are
        // removed so that the second run has to make them itself. The list is complete before the
        // loop begins, so removing files doesn't disturb it.
        if (f.ends_with("X5.MTH")) std::filesystem::remove(dir.file(f));
    }
    std::vector<std::string> parallel = {"-j", "8"};
    parallel.insert(parallel.end(), args.begin(), args.end());
    const BatchResult eight = run_batch(dir.path(), parallel);
    EXPECT_EQ(eight.out, one.out);
    EXPECT_EQ(eight.err, one.err);
    EXPECT_EQ(eight.status, 1);
    std::vector<std::string> again;
    for (const std::string& f : files_below(dir.path())) again.push_back(read_file(dir.file(f)));
    EXPECT_EQ(again, outputs);
    EXPECT_NE(one.out.find("D103X: File not found\n"), std::string::npos);
    EXPECT_NE(one.out.find("toolong5: Filename too long.Maximum 7 characters.\n"), std::string::npos);
}

TEST(Batch, NamesFromAListOneALineOrEndedByNul) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("my docs"));
    write_file(dir.file("my docs/A.MTH"), kFirst);
    write_file(dir.file("B.MTH"), kSecond);
    // The blank line between the names is passed over, whereas an empty argument on the command
    // line is reported as a bad file name.
    write_file(dir.file("list"), "my docs/A.MTH\n\nb\n");
    const BatchResult lines = run_batch(dir.path(), {"--files-from=list", "missing"});
    EXPECT_EQ(lines.out,
              "my docs/A.MTH: converted to my docs/A5.MTH\n"
              "b: converted to B5.MTH\n"
              "missing: File not found\n");
    EXPECT_EQ(lines.status, 1);

    // The length is given because construction from the literal alone would stop at its first NUL.
    // The 15 bytes are 7 for "my docs", 1, 5 for "B.MTH", 1, and the literal's own terminator; the
    // empty name this leaves at the end yields no line.
    const BatchResult nul = run_batch(dir.path(), {"-0", "--files-from", "-"}, std::string("my docs\0B.MTH\0", 15));
    // A directory named in a list stands for its tree as well, and A5.MTH, made by the run before,
    // is skipped in it.
    EXPECT_EQ(nul.out,
              "my docs/A.MTH: converted to my docs/A5.MTH\n"
              "my docs/A5.MTH: skipped, the output of my docs/A.MTH\n"
              "B.MTH: converted to B5.MTH\n");
    EXPECT_EQ(nul.status, 0);

    // A list that can't be read ends the whole call with status 2, not with the status 1 of a
    // failed document.
    const BatchResult unreadable = run_batch(dir.path(), {"--files-from=nolist"});
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(unreadable.err, "korvel-all: nolist: No such file or directory\n");
    EXPECT_EQ(unreadable.status, 2);
}

TEST(Batch, HelpVersionAndUsageErrors) {
    TempDir dir;
    write_file(dir.file("ONE.MTH"), kFirst);
    const BatchResult help = run_batch(dir.path(), {"--help"});
    EXPECT_TRUE(help.out.starts_with("Usage: korvel-all [OPTION]... DOCUMENT|DIRECTORY...\n")) << help.out;
    EXPECT_EQ(help.status, 0);
    const BatchResult version = run_batch(dir.path(), {"--version"});
    // The version is joined to its neighbours as adjacent literals, so KORVEL_VERSION must be
    // defined as a quoted string.
    EXPECT_EQ(version.out, "korvel-all (korvel) " KORVEL_VERSION "\n");
    EXPECT_EQ(version.status, 0);

    // "-one" is read as a group of single-letter options, and the report names the first of them,
    // "o". Zero jobs lies just below the allowed range.
    const std::vector<std::pair<std::vector<std::string>, std::string>> errors = {
        {{}, "no document given"},
        {{"--bogus", "one"}, "unrecognized option '--bogus'"},
        {{"-j", "0", "one"}, "invalid number of jobs '0' (1 to 1024)"},
        {{"-one"}, "invalid option -- 'o'"},
    };
    for (const auto& [args, message] : errors) {
        const BatchResult r = run_batch(dir.path(), args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "korvel-all: " + message + "\nTry 'korvel-all --help' for more information.\n");
        EXPECT_EQ(r.status, 2);
    }
    // ONE.MTH exists and two of the refused calls name it, so a missing output shows that a usage
    // error stops everything before the first conversion.
    EXPECT_FALSE(file_exists(dir.file("ONE5.MTH")));
    // After "--" a name that looks like an option is a document.
    EXPECT_EQ(run_batch(dir.path(), {"--", "-one"}).out, "-one: File not found\n");
}

// SIGTERM during a long batch: no new run starts, the ones under way finish,
// the summary is written, and korvel-all ends by the signal.
TEST(Batch, SigtermLetsTheRunsUnderWayFinish) {
    TempDir dir;
    // The script's own files stay out of the directory that korvel-all works in.
    TempDir io;
    std::filesystem::create_directory(dir.file("docs"));
    // There must be enough documents for the batch to be still at work when the signal arrives;
    // the check for fewer than 1000 conversions below relies on it.
    for (int i = 0; i < 1000; ++i) write_file(dir.file("docs/D" + std::to_string(1000 + i) + "X.MTH"), kFirst);
    // $1 is korvel-all and $2 the directory for the results. The output file is created first, so
    // that wc can open it from the first round on, and only korvel-all goes to the background. The
    // signal is sent once 20 lines are there, and wait then collects the status.
    const std::string script =
        ": > \"$2/out\"; \"$1\" -j 4 docs >> \"$2/out\" 2> \"$2/err\" & p=$!\n"
        "while [ \"$(wc -l < \"$2/out\")\" -lt 20 ]; do sleep 0.01; done\n"
        "kill -TERM $p; wait $p; echo $? > \"$2/status\"\n";
    run_command(dir.path(), {"/bin/sh", "-c", script, "sh", KORVEL_ALL_SCRIPT, io.path()}, "");
    // A shell gives 128 plus the signal's number for a process that a signal ended, and SIGTERM is
    // 15.
    EXPECT_EQ(read_file(io.file("status")), "143\n");
    const std::string err = read_file(io.file("err"));
    EXPECT_TRUE(err.starts_with("1,000 documents: ")) << err;
    EXPECT_TRUE(err.ends_with(" not started\n")) << err;
    // Once korvel-all has ended, no run may be left behind in the directory.
    EXPECT_EQ(processes_in(dir.path()), 0);

    // Every document was converted whole or not at all, and each one
    // converted has its line.
    const std::string whole = korvel_alone("D", kFirst);
    const std::string out = read_file(io.file("out"));
    int converted = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "D" + std::to_string(1000 + i) + "X";
        const std::string made = "docs/" + name + "5.MTH";
        const bool has_line = out.find("docs/" + name + ".MTH: converted to " + made + "\n") != std::string::npos;
        // This checks both directions: an output without its line fails, and so does a line
        // without its output.
        EXPECT_EQ(file_exists(dir.file(made)), has_line) << made;
        if (file_exists(dir.file(made))) {
            EXPECT_EQ(read_file(dir.file(made)), whole) << made;
            ++converted;
        }
    }
    // Every document here is a good one, so the 20 lines awaited before the signal stand for at
    // least 20 conversions.
    EXPECT_GE(converted, 20);
    EXPECT_LT(converted, 1000);
    // The blank in front keeps a count of 40 from being found inside "140 converted". The count is
    // below 1000, so it needs no thousands comma like the one in "1,000 documents".
    EXPECT_NE(err.find(" " + std::to_string(converted) + " converted"), std::string::npos) << err;
}

}  // namespace
}  // namespace korvel::testing
