// The file layer on a host that changes under the run: directories renamed
// or replaced by links, entries made by others, signals in the clearing
// step, locks of other programs, the permissions of what the run creates.
// Whole runs in this process, over the host's file system behind a
// FaultFileSystem that changes the host before a chosen call.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

#include "files/files_support.hpp"
#include "platform/platform.hpp"
#include "support/fault_file_system.hpp"
#include "support/korvel_run.hpp"

namespace korvel::files {
namespace {

using platform::HostCall;
using testing::CurrentDirectory;
using testing::FaultFileSystem;
using testing::file_exists;
using testing::read_file;
using testing::snapshot;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

constexpr char kDocument[] = "one~\r\ntwo\r\nthree\r\n";
constexpr char kConverted[] = "onetwo\r\nthree\r\n";
constexpr char kCreated[] = "\r\n\r\nFile DOC5.MTH created\r\nPress any key\r\n";

std::size_t calls_of_a_run(const std::string& dir) {
    FaultFileSystem counting(platform::host_file_system());
    CurrentDirectory cwd(dir);
    const RunResult clean = testing::run_in_process("doc", "\r", &counting);
    EXPECT_EQ(clean.status, 0);
    return counting.made().size();
}

// A directory the run started in is moved away and a link to another one
// put in its place (or in place of its parent), before each host call of the
// run in turn: every call still acts in the directory the run started in.
TEST(MovingHost, AWorkingDirectoryOrParentReplacedByALinkMidRunMovesNoCall) {
    struct Scene {
        const char* what;
        const char* work;      // the working directory, under the root of the scene
        const char* swapped;   // what is moved away and replaced by a link
        const char* other;     // where the link leads: a tree of the same names
    };
    const Scene scenes[] = {
        {"the working directory", "w", "w", "o"},
        {"its parent", "p/w", "p", "q"},
    };
    for (const Scene& scene : scenes) {
        std::size_t calls = 0;
        {
            TempDir probe;
            ASSERT_EQ(testing::run_command(probe.path(), {"/bin/mkdir", "-p", scene.work}, "").status, 0);
            write_file(probe.file(scene.work) + "/DOC.MTH", kDocument);
            write_file(probe.file(scene.work) + "/DOC5.MTH", "old\r\n");
            calls = calls_of_a_run(probe.file(scene.work));
        }
        ASSERT_GT(calls, 10u);
        for (std::size_t swap_at = 1; swap_at <= calls; ++swap_at) {
            TempDir root;
            const std::string work = root.file(scene.work);
            const std::string other_work = root.file(std::string(scene.other) + (scene.work + std::string(scene.swapped).size()));
            for (const std::string& d : {work, other_work}) {
                ASSERT_EQ(testing::run_command(root.path(), {"/bin/mkdir", "-p", d}, "").status, 0);
            }
            write_file(work + "/DOC.MTH", kDocument);
            write_file(work + "/DOC5.MTH", "old\r\n");
            write_file(other_work + "/DOC.MTH", "theirs\r\n");
            write_file(other_work + "/DOC5.MTH", "their old\r\n");
            write_file(other_work + "/doc5.mth", "their other\r\n");
            const auto others = snapshot(root.file(scene.other));

            FaultFileSystem swapping(platform::host_file_system());
            std::size_t seen = 0;
            const std::string swapped = root.file(scene.swapped);
            swapping.before_call = [&](HostCall, int) {
                if (++seen != swap_at) return;
                ASSERT_EQ(::rename(swapped.c_str(), (swapped + "-moved").c_str()), 0);
                ASSERT_EQ(::symlink(scene.other, swapped.c_str()), 0);
            };
            RunResult r;
            {
                CurrentDirectory cwd(work);
                r = testing::run_in_process("doc", "\r", &swapping);
            }
            const std::string moved_work = root.file(std::string(scene.swapped) + "-moved" +
                                                     (scene.work + std::string(scene.swapped).size()));
            EXPECT_EQ(snapshot(root.file(scene.other)), others) << scene.what << ", swapped before call " << swap_at;
            EXPECT_EQ(r.status, 0) << scene.what << ", swapped before call " << swap_at << ": " << r.out;
            EXPECT_EQ(r.out, kCreated) << scene.what << ", swapped before call " << swap_at;
            EXPECT_EQ(read_file(moved_work + "/DOC5.MTH"), kConverted) << scene.what << " " << swap_at;
        }
    }
}

// Another process makes the output document between the delete and the
// output's open, or links another file in as the old output before each
// call: nothing but a file this run created gets a byte.
TEST(MovingHost, NoFileThisRunDidNotCreateGetsAByte) {
    std::size_t calls = 0;
    {
        TempDir probe;
        write_file(probe.file("DOC.MTH"), kDocument);
        calls = calls_of_a_run(probe.path());
    }
    for (std::size_t at = 1; at <= calls; ++at) {
        TempDir dir;
        write_file(dir.file("DOC.MTH"), kDocument);
        write_file(dir.file("victim"), "victim\r\n");
        FaultFileSystem linking(platform::host_file_system());
        std::size_t seen = 0;
        linking.before_call = [&](HostCall, int) {
            if (++seen != at) return;
            // A second name of another file, where the output goes.
            if (::link(dir.file("victim").c_str(), dir.file("DOC5.MTH").c_str()) != 0) {
                // The run's own file stands there: it is replaced.
                ASSERT_EQ(::unlink(dir.file("DOC5.MTH").c_str()), 0);
                ASSERT_EQ(::link(dir.file("victim").c_str(), dir.file("DOC5.MTH").c_str()), 0);
            }
        };
        RunResult r;
        {
            CurrentDirectory cwd(dir.path());
            r = testing::run_in_process("doc", "\r", &linking);
        }
        EXPECT_EQ(read_file(dir.file("victim")), "victim\r\n") << "linked before call " << at << ": " << r.out;
        const bool converted = r.status == 0 && r.out == kCreated;
        const bool refused = r.status == 255 && r.out.find(" in module KORVEL   at address 0F2C:") != std::string::npos;
        EXPECT_TRUE(converted || refused) << at << ": " << r.out;
    }
}

// From the clearing open to the delete every call is made with ending
// signals held; the input is opened after they are released.
TEST(MovingHost, TheClearingStepIsOneStepForSignals) {
    for (const bool old_output : {true, false}) {
        TempDir dir;
        write_file(dir.file("DOC.MTH"), kDocument);
        if (old_output) write_file(dir.file("DOC5.MTH"), "old\r\n");
        FaultFileSystem watching(platform::host_file_system());
        {
            CurrentDirectory cwd(dir.path());
            EXPECT_EQ(testing::run_in_process("doc", "\r", &watching).status, 0);
        }
        const auto& made = watching.made();
        std::size_t first_open = made.size(), remove = made.size();
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (first_open == made.size() && made[i].call == HostCall::open) first_open = i;
            if (remove == made.size() && made[i].call == HostCall::remove) remove = i;
        }
        ASSERT_LT(first_open, remove);
        // One stretch of held calls, from before the clearing open to after
        // the delete; the next open (the input's) is made after it.
        std::size_t held_from = made.size(), held_to = 0, stretches = 0;
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (!made[i].signals_held) continue;
            if (i == 0 || !made[i - 1].signals_held) ++stretches;
            held_from = std::min(held_from, i);
            held_to = i;
        }
        EXPECT_EQ(stretches, 1u) << old_output;
        EXPECT_LE(held_from, first_open) << old_output;
        EXPECT_GE(held_to, remove) << old_output;
        std::size_t input_open = remove + 1;
        while (input_open < made.size() && made[input_open].call != HostCall::open) ++input_open;
        ASSERT_LT(input_open, made.size());
        EXPECT_LT(held_to, input_open) << old_output;
    }
}

// A delete the host refuses leaves the old output as it was, byte for
// byte, with or without a byte 26 in it.
TEST(MovingHost, ARefusedDeleteLeavesTheOldOutputAsItWas) {
    for (const std::string& old : {std::string("HELLO\x1aWORLD"), std::string("good\r\n")}) {
        TempDir dir;
        write_file(dir.file("DOC.MTH"), kDocument);
        write_file(dir.file("DOC5.MTH"), old);
        FaultFileSystem refusing(platform::host_file_system());
        testing::Fault fault;
        fault.call = HostCall::remove;
        fault.reply = testing::host_error(EACCES, HostCall::remove);
        refusing.add(fault);
        RunResult r;
        {
            CurrentDirectory cwd(dir.path());
            r = testing::run_in_process("doc", "\r", &refusing);
        }
        EXPECT_EQ(r.out, "\r\n\r\n\r\nPath/File access error in module KORVEL   at address 0F2C:00C8\r\n");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(read_file(dir.file("DOC5.MTH")), old);
    }
}

// The output gets the input's read and write bits as the umask leaves
// them; the clearing step's own file is the owner's alone.
TEST(MovingHost, TheOutputIsAsPrivateAsTheInput) {
    struct Case {
        mode_t umask;
        mode_t input;
        mode_t output;
    };
    const Case cases[] = {
        {022, 0600, 0600}, {022, 0640, 0640}, {022, 0644, 0644}, {077, 0644, 0600},
        {022, 0755, 0644}, {0, 0666, 0666},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("DOC.MTH"), kDocument);
        ASSERT_EQ(::chmod(dir.file("DOC.MTH").c_str(), c.input), 0);
        FaultFileSystem watching(platform::host_file_system());
        mode_t clearing = 0;
        watching.before_call = [&](HostCall call, int) {
            struct stat st {};
            if (call == HostCall::write && clearing == 0 && ::stat(dir.file("DOC5.MTH").c_str(), &st) == 0) {
                clearing = st.st_mode & 07777;
            }
        };
        const mode_t previous = ::umask(c.umask);
        RunResult r;
        {
            CurrentDirectory cwd(dir.path());
            r = testing::run_in_process("doc", "\r", &watching);
            // A re-run over the output keeps it so.
            if (r.status == 0) r = testing::run_in_process("doc", "\r", &watching);
        }
        ::umask(previous);
        EXPECT_EQ(r.status, 0) << std::oct << c.input;
        EXPECT_EQ(clearing, 0600u) << std::oct << c.input;
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("DOC5.MTH").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.output) << std::oct << c.umask << " " << c.input;
    }
}

// An input that is a device has no permissions to pass on: the output
// gets everyone's read and write bits, as the umask leaves them.
TEST(MovingHost, AnOutputBesideADeviceIsMadeAsAnyNewFile) {
    TempDir dir;
    ASSERT_EQ(::symlink("/dev/null", dir.file("DOC.MTH").c_str()), 0);
    const mode_t previous = ::umask(027);
    RunResult r;
    {
        CurrentDirectory cwd(dir.path());
        r = testing::run_in_process("doc", "\r", nullptr);
    }
    ::umask(previous);
    EXPECT_EQ(r.status, 0) << r.out;
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("DOC5.MTH").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Byte-range locks of other programs (fcntl, lockf) stop korvel as a
// whole-file lock does, and nothing is written.
TEST(MovingHost, APosixLockHeldElsewhereIsPermissionDenied) {
    struct Case {
        const char* locked;
        short type;
        std::string out;
    };
    const std::string start = "\r\n\r\n\r\nPermission denied in module KORVEL   at address 0F2C:";
    const Case cases[] = {
        {"DOC5.MTH", F_WRLCK, start + "00A6\r\n"},
        {"DOC5.MTH", F_RDLCK, start + "00A6\r\n"},
        {"DOC.MTH", F_WRLCK, start + "00D9\r\n"},
        {"DOC.MTH", F_RDLCK, kCreated},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("DOC.MTH"), kDocument);
        write_file(dir.file("DOC5.MTH"), "old\r\n");
        // A traditional record lock of this process: korvel's locks belong
        // to its open files, and conflict with it as with another process's.
        const int fd = ::open(dir.file(c.locked).c_str(), c.type == F_WRLCK ? O_RDWR : O_RDONLY);
        struct flock range {};
        range.l_type = c.type;
        range.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_SETLK, &range), 0);
        RunResult r;
        {
            CurrentDirectory cwd(dir.path());
            r = testing::run_in_process("doc", "\r", nullptr);
        }
        ::close(fd);
        EXPECT_EQ(r.out, c.out) << c.locked << " " << c.type;
        EXPECT_EQ(read_file(dir.file("DOC.MTH")), kDocument);
        if (std::string(c.locked) == "DOC5.MTH") {
            EXPECT_EQ(read_file(dir.file("DOC5.MTH")), "old\r\n");
        }
    }
}

}  // namespace
}  // namespace korvel::files
