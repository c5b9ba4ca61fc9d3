// The documents of a run on a real Linux host: links, closed standard
// descriptors, working directories of any bytes, the supply of handles,
// locks held by other processes, names refused before any file is touched,
// and a tight limit of memory. Each case runs the built binary in a fresh
// directory and compares exact bytes.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

constexpr char kStart[] = "\r\n\r\n";  // the two empty lines every run begins with

std::string report(const std::string& message, const std::string& address) {
    return std::string(kStart) + "\r\n" + message + " in module KORVEL   at address 0F2C:" + address + "\r\n";
}

std::string created(const std::string& output) {
    return std::string(kStart) + "File " + output + " created\r\nPress any key\r\n";
}

struct ShellResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + signal
};

// Runs a shell command in `dir`, with KORVEL naming the binary; its
// standard output and error are captured unless the command redirects them.
ShellResult run_shell(const std::string& dir, const std::string& command) {
    TempDir io;
    const std::string out = io.file("out");
    const std::string err = io.file("err");
    const pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // Nothing of this process's own is handed on: the command starts
        // with descriptors 0 to 2 alone.
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        ::setenv("KORVEL", korvel_binary().c_str(), 1);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(126);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
    }
    ShellResult r;
    r.out = read_file(out);
    r.err = read_file(err);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

bool can_drop_privileges() {
    return ::geteuid() == 0 && std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") == 0;
}

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

constexpr char kDocument[] = "one\r\ntwo\r\n";

TEST(HostFiles, NoLinkInPlaceOfTheOutputIsWrittenThroughOrChanged) {
    struct Case {
        const char* what;
        const char* command;  // makes DOC5.MTH
    };
    const Case cases[] = {
        {"symbolic link", "ln -s other.txt DOC5.MTH"},
        {"dangling symbolic link", "ln -s made.txt DOC5.MTH"},
        {"symbolic link to the input", "ln -s DOC.MTH DOC5.MTH"},
        {"symbolic link in another case", "ln -s other.txt doc5.mth"},
        {"hard link", "ln other.txt DOC5.MTH"},
        {"hard link of the input", "ln DOC.MTH DOC5.MTH"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("DOC.MTH"), kDocument);
        write_file(dir.file("other.txt"), "other\n");
        ASSERT_EQ(run_shell(dir.path(), c.command).status, 0) << c.what;
        const auto before = snapshot(dir.path());
        const RunResult r = run_korvel(dir.path(), {"doc"}, "\r");
        EXPECT_EQ(r.out, report("Path/File access error", "00A6")) << c.what;
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(snapshot(dir.path()), before) << c.what;
    }
}

TEST(HostFiles, AClosedStandardDescriptorIsNeverADocument) {
    // The second line is longer than a line can be: the run ends with a
    // report, after the first line was written.
    const std::string document = "first\r\n" + std::string(40000, 'a') + "\r\nthird\r\n";
    for (const char* redirections : {"<&- >&-", ">&- <in", "<&- >&- 2>&-"}) {
        TempDir dir;
        write_file(dir.file("DOC.MTH"), document);
        write_file(dir.file("in"), "\r");
        const ShellResult r = run_shell(dir.path(), std::string("\"$KORVEL\" doc ") + redirections);
        EXPECT_EQ(r.status, 255) << redirections;
        EXPECT_EQ(read_file(dir.file("DOC5.MTH")), "first\r\n") << redirections;
    }

    // A closed standard input is an empty one: the prompt finds its end.
    TempDir dir;
    write_file(dir.file("DOC.MTH"), kDocument);
    const ShellResult r = run_shell(dir.path(), "\"$KORVEL\" doc <&-");
    EXPECT_EQ(r.out, std::string(kStart) + "File DOC5.MTH created\r\nPress any key" +
                         "\r\nInput past end of file in module KORVEL   at address 0F2C:01D0\r\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_file(dir.file("DOC5.MTH")), kDocument);
}

TEST(HostFiles, TheWorkingDirectoryIsTheOneItsBytesName) {
    struct Case {
        const char* cwd;
        const char* beside;  // a directory its bytes might be taken for
    };
    const Case cases[] = {
        {"a\\b", "a/b"},
        {"p|5Cq", "p\\q"},
        {"x|y\\z", "x|y/z"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(run_shell(dir.path(), std::string("mkdir -p '") + c.cwd + "' '" + c.beside + "'").status, 0);
        write_file(dir.file(c.cwd) + "/DOC.MTH", "here\r\n");
        write_file(dir.file(c.beside) + "/DOC.MTH", "there\r\n");
        write_file(dir.file(c.beside) + "/DOC5.MTH", "kept\r\n");
        const RunResult r = run_korvel(dir.file(c.cwd), {"doc"}, "\r");
        EXPECT_EQ(r.out, created("DOC5.MTH")) << c.cwd;
        EXPECT_EQ(r.status, 0) << c.cwd;
        EXPECT_EQ(read_file(dir.file(c.cwd) + "/DOC5.MTH"), "here\r\n") << c.cwd;
        EXPECT_EQ(read_file(dir.file(c.beside) + "/DOC5.MTH"), "kept\r\n") << c.cwd;
        EXPECT_EQ(read_file(dir.file(c.beside) + "/DOC.MTH"), "there\r\n") << c.cwd;
    }
}

TEST(HostFiles, NoHandleLeftIsTooManyFiles) {
    if (sanitized()) {
        GTEST_SKIP() << "the checkers' runtime takes descriptors of its own (the undefined-behaviour checker opens "
                        "a file at its first check of a virtual call), so the counts differ";
    }
    TempDir dir;
    write_file(dir.file("DOC.MTH"), kDocument);
    write_file(dir.file("DOC5.MTH"), "old\r\n");
    // Descriptors 0 to 2 and one more: the working directory, held for the
    // run, takes the last one, and the clearing open finds none.
    const ShellResult r = run_shell(dir.path(), "prlimit --nofile=4:4 -- \"$KORVEL\" doc </dev/null");
    EXPECT_EQ(r.out, report("Too many files", "00A6"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(snapshot(dir.path()), (std::map<std::string, std::string>{{"DOC.MTH", std::string("file ") + kDocument},
                                                                        {"DOC5.MTH", "file old\r\n"}}));

    // With more to spare every run converts or reports 67 at an open.
    for (int limit = 5; limit <= 12; ++limit) {
        const ShellResult more =
            run_shell(dir.path(), "prlimit --nofile=" + std::to_string(limit) + " -- \"$KORVEL\" doc </dev/null");
        const bool converted = more.out.rfind(std::string(kStart) + "File DOC5.MTH created\r\n", 0) == 0;
        const bool too_many = more.out == report("Too many files", "00A6") ||
                              more.out == report("Too many files", "00D9") ||
                              more.out == report("Too many files", "00EA");
        EXPECT_TRUE(converted || too_many) << limit << ": " << more.out;
    }
}

// The command that runs korvel as user 65534, from a copy that user can
// reach in `dir` (the checkout may not be readable to it).
std::string as_nobody(const std::string& dir) {
    const std::string copy = dir + "/bin/korvel";
    const ShellResult made = run_shell(dir, "mkdir -p bin && cp \"$KORVEL\" bin/korvel && chmod 0755 . bin bin/korvel");
    EXPECT_EQ(made.status, 0) << made.err;
    return "setpriv --reuid=65534 --regid=65534 --clear-groups '" + copy + "' ";
}

TEST(HostFiles, ADirectoryThatMayBeSearchedButNotListedFindsNamesAsTheyStand) {
    if (!can_drop_privileges()) GTEST_SKIP() << "needs root and setpriv to run as user 65534";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("box").c_str(), 0755), 0);
    write_file(dir.file("box/DOC.MTH"), kDocument);
    write_file(dir.file("box/low.mth"), kDocument);
    ASSERT_EQ(::chmod(dir.file("box").c_str(), 0333), 0);  // write and search, no listing
    const std::string nobody = as_nobody(dir.path());

    write_file(dir.file("in"), "\r");
    ShellResult r = run_shell(dir.path(), nobody + "box/doc <in");
    EXPECT_EQ(r.out, created("BOX/DOC5.MTH"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir.file("box/DOC5.MTH")), kDocument);

    // A name that is there only in another case cannot be found; the
    // clearing step still removed what it made.
    r = run_shell(dir.path(), nobody + "box/low <in");
    EXPECT_EQ(r.out, report("File not found", "00D9"));
    EXPECT_EQ(r.status, 255);
    ASSERT_EQ(::chmod(dir.file("box").c_str(), 0755), 0);
    EXPECT_EQ(snapshot(dir.file("box")), (std::map<std::string, std::string>{
                                             {"DOC.MTH", std::string("file ") + kDocument},
                                             {"DOC5.MTH", std::string("file ") + kDocument},
                                             {"low.mth", std::string("file ") + kDocument}}));
}

// Holds a lock on a file for the lifetime of the scope, as another process.
class HeldLock {
public:
    HeldLock(const std::string& path, int operation) : fd_(::open(path.c_str(), O_RDONLY)) {
        locked_ = fd_ >= 0 && ::flock(fd_, operation | LOCK_NB) == 0;
    }
    ~HeldLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

TEST(HostFiles, ALockHeldByAnotherProcessIsPermissionDenied) {
    struct Case {
        const char* locked;
        int operation;
        std::string out;
        const char* output_after;  // DOC5.MTH afterwards, or nullptr for none
    };
    const Case cases[] = {
        {"DOC5.MTH", LOCK_EX, report("Permission denied", "00A6"), "old\r\n"},
        {"DOC5.MTH", LOCK_SH, report("Permission denied", "00A6"), "old\r\n"},
        {"DOC.MTH", LOCK_EX, report("Permission denied", "00D9"), nullptr},
        {"DOC.MTH", LOCK_SH, created("DOC5.MTH"), kDocument},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("DOC.MTH"), kDocument);
        write_file(dir.file("DOC5.MTH"), "old\r\n");
        const HeldLock lock(dir.file(c.locked), c.operation);
        ASSERT_TRUE(lock.locked());
        const RunResult r = run_korvel(dir.path(), {"doc"}, "\r");
        EXPECT_EQ(r.out, c.out) << c.locked << " " << c.operation;
        EXPECT_EQ(file_exists(dir.file("DOC5.MTH")), c.output_after != nullptr) << c.locked;
        if (c.output_after != nullptr) {
            EXPECT_EQ(read_file(dir.file("DOC5.MTH")), c.output_after) << c.locked;
        }
        EXPECT_EQ(read_file(dir.file("DOC.MTH")), kDocument);
    }
}

TEST(HostFiles, TwoRunsAtOnceNeverDoubleTheOutput) {
    TempDir dir;
    std::string document;
    for (int i = 0; document.size() < 10u * 1024 * 1024; ++i) document += "line " + std::to_string(i) + " of the document\r\n";
    write_file(dir.file("DOC.MTH"), document);
    write_file(dir.file("in"), "\r");
    // The second run starts a little later each time, so that it meets the
    // first at every step of its way.
    for (int round = 0; round < 12; ++round) {
        ::unlink(dir.file("DOC5.MTH").c_str());
        const std::string pause = std::to_string(round * 0.008);
        const ShellResult r = run_shell(
            dir.path(), "\"$KORVEL\" doc <in >out1 & (sleep " + pause + "; \"$KORVEL\" doc <in >out2); wait");
        ASSERT_EQ(r.status, 0);
        int converted = 0;
        for (const char* out : {"out1", "out2"}) {
            const std::string o = read_file(dir.file(out));
            if (o == created("DOC5.MTH")) {
                ++converted;
                continue;
            }
            // The other run was in the way: a clean refusal.
            const bool refused = o.find("Permission denied in module") != std::string::npos ||
                                 o == report("File not found", "00C8");
            EXPECT_TRUE(refused) << round << ": " << o;
        }
        if (converted > 0) {
            EXPECT_TRUE(read_file(dir.file("DOC5.MTH")) == document) << "round " << round;
        }
    }
}

TEST(HostFiles, ANameWhoseInputTheRulesRefuseTouchesNoFile) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::string bad_input = report("Bad file name", "00D9");
    const Case cases[] = {
        {{}, bad_input},
        {{"   "}, bad_input},
        {{"../x"}, bad_input},
        {{"./doc"}, bad_input},
        {{"C:"}, bad_input},
        {{"c:"}, bad_input},
        {{"sub/"}, bad_input},
        {{"sub\\"}, bad_input},
        // Names both rules refuse are refused where they always were: at
        // the clearing open, with their own numbers.
        {{"A+B"}, report("Bad file name", "00A6")},
        {{"A*"}, report("Bad file name", "00A6")},
        {{"LPT1:"}, report("Bad file mode", "00A6")},
        {{"PIPE:"}, report("Feature removed", "00A6")},
        {{"D:"}, report("Device unavailable", "00A6")},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("5.MTH"), "keep\r\n");
        ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
        write_file(dir.file("sub/5.MTH"), "keep too\r\n");
        const auto before = snapshot(dir.path());
        const RunResult r = run_korvel(dir.path(), c.args, "\r");
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.status, 255) << what;
        EXPECT_EQ(snapshot(dir.path()), before) << what;
    }
}

TEST(HostFiles, OutOfMemoryEndsWithAReportNeverAnAbort) {
    if (sanitized()) GTEST_SKIP() << "the address checker needs far more address space than the limits tried";
    TempDir dir;
    write_file(dir.file("DOC.MTH"), kDocument);
    write_file(dir.file("in"), "\r");
    for (int kib = 3 * 1024; kib <= 12 * 1024; kib += 64) {
        ::unlink(dir.file("DOC5.MTH").c_str());
        const ShellResult r =
            run_shell(dir.path(), "prlimit --as=" + std::to_string(kib * 1024) + " -- \"$KORVEL\" doc <in");
        const std::string limit = std::to_string(kib) + " KiB: ";
        // Below some limit the system cannot even load the program: its
        // loader ends with 127 before a byte of korvel's is written.
        if (r.status == 127 && r.out.empty()) continue;
        EXPECT_TRUE(r.status == 0 || r.status == 255) << limit << r.status << " " << r.err;
        EXPECT_EQ(r.err, "") << limit;
        // No run ends with 0 unless it converted the document.
        const bool normal = r.out == created("DOC5.MTH") && r.status == 0 && file_exists(dir.file("DOC5.MTH"));
        const bool start_failure = r.out == "DOS memory-arena error" && r.status == 255;
        const bool out_of_memory = r.out.rfind(std::string(kStart) + "\r\nOut of memory in module KORVEL   at address 0F2C:", 0) == 0 &&
                                   r.out.size() == report("Out of memory", "0000").size() && r.status == 255;
        EXPECT_TRUE(normal || start_failure || out_of_memory) << limit << r.out;
    }
}

TEST(HostFiles, AWorkingDirectoryWhoseParentMayNotBeSearchedConverts) {
    if (!can_drop_privileges()) GTEST_SKIP() << "needs root and setpriv to run as user 65534";
    TempDir dir;
    const std::string korvel = as_nobody(dir.path());
    ASSERT_EQ(run_shell(dir.path(), "mkdir -p closed/work && chmod 0700 closed && chmod 0777 closed/work").status, 0);
    write_file(dir.file("closed/work/DOC.MTH"), kDocument);
    write_file(dir.file("closed/work/DOC5.MTH"), "old\r\n");
    write_file(dir.file("closed/work/in"), "\r");
    ASSERT_EQ(run_shell(dir.path(), "chmod 0666 closed/work/* && chown 65534 closed/work/DOC5.MTH").status, 0);
    const ShellResult r = run_shell(dir.path(), "cd closed/work && " + korvel + "doc <in");
    EXPECT_EQ(r.out, created("DOC5.MTH"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir.file("closed/work/DOC5.MTH")), kDocument);
}

// The directory may not be written by the user, the old output may: the
// delete is refused, and the old output keeps every byte it had, a byte 26
// in it or not.
TEST(HostFiles, ADeleteTheHostRefusesLeavesTheOldOutputAsItWas) {
    if (!can_drop_privileges()) GTEST_SKIP() << "needs root and setpriv to run as user 65534";
    for (const std::string& old : {std::string("HELLO\x1aWORLD"), std::string("good\r\n")}) {
        TempDir dir;
        const std::string korvel = as_nobody(dir.path());
        ASSERT_EQ(::mkdir(dir.file("box").c_str(), 0755), 0);
        write_file(dir.file("box/DOC.MTH"), kDocument);
        write_file(dir.file("box/DOC5.MTH"), old);
        write_file(dir.file("in"), "\r");
        ASSERT_EQ(run_shell(dir.path(), "chmod 0644 box/DOC.MTH in && chmod 0666 box/DOC5.MTH").status, 0);
        const ShellResult r = run_shell(dir.path(), korvel + "box/doc <in");
        EXPECT_EQ(r.out, report("Path/File access error", "00C8"));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(read_file(dir.file("box/DOC5.MTH")), old);
    }
}

// An ending signal delivered while the old output is being deleted: the
// run ends by that signal and the old output is there unchanged, or gone.
TEST(HostFiles, AnEndingSignalInTheClearingStepLeavesTheOldOutputWholeOrGone) {
    if (run_shell("/", "strace -f -o /dev/null true").status != 0) {
        GTEST_SKIP() << "needs strace, allowed to trace its child";
    }
    for (const char* error : {":error=EINTR", ""}) {
        TempDir dir;
        write_file(dir.file("DOC.MTH"), kDocument);
        write_file(dir.file("DOC5.MTH"), "good\r\n");
        write_file(dir.file("in"), "\r");
        const ShellResult r = run_shell(dir.path(), std::string("strace -f -o /dev/null -e inject=unlinkat:signal=TERM") +
                                                        error + " \"$KORVEL\" doc <in");
        EXPECT_EQ(r.status, 143) << error << " " << r.out;
        EXPECT_EQ(r.out, kStart) << error;
        if (file_exists(dir.file("DOC5.MTH"))) {
            EXPECT_EQ(read_file(dir.file("DOC5.MTH")), "good\r\n") << error;
        }
    }
}

// However often a run looks a name up without regard to case, it lists a
// directory at most once: every listing ends with a read of no entries.
TEST(HostFiles, ARunListsItsDirectoryAtMostOnce) {
    if (run_shell("/", "strace -f -o /dev/null true").status != 0) {
        GTEST_SKIP() << "needs strace, allowed to trace its child";
    }
    TempDir dir;
    ASSERT_EQ(run_shell(dir.path(), "i=0; while [ $i -lt 3000 ]; do : > entry-$i; i=$((i+1)); done").status, 0);
    // A name of many letters (its case variants are many) and one of few.
    for (const char* name : {"abcdefg", "d"}) {
        write_file(dir.file(std::string(name) + ".mth"), kDocument);
        write_file(dir.file("in"), "\r");
        // (The leak checker of a sanitized build cannot work under a tracer.)
        const ShellResult r = run_shell(dir.path(), std::string("ASAN_OPTIONS=detect_leaks=0 strace -f -o trace -e "
                                                                "trace=getdents64 \"$KORVEL\" ") +
                                                        name + " <in");
        EXPECT_EQ(r.status, 0) << name << " " << r.out;
        const ShellResult ends = run_shell(dir.path(), "grep -c ') = 0$' trace");
        EXPECT_LE(std::stoi("0" + ends.out), 1) << name;
    }
}

}  // namespace
}  // namespace korvel::testing
