/*
 * Runs the program under test in two ways and gives tests the means to prepare and inspect
 * directories. run_in_process() calls the converter directly with fake streams and can report the
 * string store's figures. run_command() starts a real child process with files as its standard
 * input and output, and run_korvel() puts the built binary in front of the arguments. The
 * directory classes undo their effect on destruction, so they must outlive the work that relies on
 * them.
 */
#include "support/korvel_run.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "convert/call_sites.hpp"
#include "convert/converter.hpp"
#include "files/text_files.hpp"
#include "frame/program.hpp"
#include "frame/run_state.hpp"
#include "platform/file_system.hpp"
#include "platform/platform.hpp"
#include "strings/string_store.hpp"
#include "support/fake_streams.hpp"

namespace korvel::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so pattern holds the real
    // path only after this call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Taking the error code keeps remove_all from reporting failures by throwing, which must not
    // happen in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

CurrentDirectory::CurrentDirectory(const std::string& path) {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
    previous_ = buffer;
    if (::chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed");
}

CurrentDirectory::~CurrentDirectory() {
    // A destructor cannot report this by throwing, and going on would run later tests in the wrong
    // directory, so the process stops.
    if (::chdir(previous_.c_str()) != 0) std::abort();
}

RunResult run_in_process(const std::string& tail, const std::string& input, platform::FileSystem* files) {
    FakeStreams streams;
    streams.tail = tail;
    streams.input = input;
    // Starts from a copy of the current platform, so services not replaced here, such as a
    // terminal faked by an enclosing scope, stay in force for the run.
    platform::Platform replacement = platform::current();
    replacement.streams = &streams;
    if (files != nullptr) replacement.files = files;
    const platform::Platform previous = platform::install(replacement);
    RunResult result;
    result.status = frame::run_program(&convert::run_converter,
                                       frame::EndOfRunClose{&files::close_all_channels, convert::site::kEndOfRunClose});
    result.out = streams.output;
    // The store figures are read before the run state is reset, so they show what the run itself
    // left behind.
    result.store_live = strings::string_store().live;
    result.store_carved = strings::string_store().carved;
    frame::reset_run_state();
    platform::install(previous);
    return result;
}

std::string korvel_binary() { return KORVEL_BINARY; }

std::string read_file(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so use file_exists() to tell a
    // missing file from an empty one.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> snapshot(const std::string& dir, const std::string& prefix) {
    std::map<std::string, std::string> entries;
    DIR* d = ::opendir(dir.c_str());
    // A directory that cannot be opened gives an empty map, the same as an empty directory.
    if (d == nullptr) return entries;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st {};
        ::lstat(path.c_str(), &st);
        // Links are recorded by their target and never followed, so a link to a parent directory
        // cannot cause endless recursion.
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            // readlink adds no terminating null, so the text is cut by the count; a failure (-1)
            // gives an empty target.
            entries[prefix + name] = "link to " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            entries[prefix + name] = "directory";
            // The prefix makes keys relative to the top directory: a file a.txt inside sub appears
            // as "sub/a.txt", beside the entry "sub" itself.
            for (const auto& [sub, what] : snapshot(path, prefix + name + "/")) entries[sub] = what;
        } else {
            entries[prefix + name] = "file " + read_file(path);
        }
    }
    ::closedir(d);
    return entries;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

RunResult run_korvel(const std::string& dir, const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> command = {korvel_binary()};
    command.insert(command.end(), args.begin(), args.end());
    return run_command(dir, command, input);
}

RunResult run_command(const std::string& dir, std::vector<std::string> argv_storage, const std::string& input) {
    // The stream files live in a directory of their own, so they do not show up in a snapshot of
    // dir. They are deleted on return, after the output has been read into the result.
    TempDir io;
    const std::string in_path = io.file("stdin");
    const std::string out_path = io.file("stdout");
    write_file(in_path, input);

    std::vector<char*> argv;
    // These pointers borrow the strings' own buffers, so argv_storage must not change before
    // execv; the closing null marks the end of the list.
    for (std::string& a : argv_storage) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = ::open(in_path.c_str(), O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The stream files are opened before the change of directory, so their paths resolve as in
        // the parent. Status 127 stands for any failed start, and _exit leaves without running the
        // exit handlers inherited from the test process.
        if (in < 0 || out < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::close(in);
        ::close(out);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
    }
    RunResult result;
    result.out = read_file(out_path);
    // A child ended by a signal gets 128 plus its number, so signal 11 gives 139.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

}  // namespace korvel::testing
