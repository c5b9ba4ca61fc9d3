#pragma once
// Running the built korvel binary for end-to-end tests: a fresh temporary
// directory, a redirected standard input, the exact bytes of standard output
// and the exit status.

#include <map>
#include <string>
#include <vector>

namespace korvel::platform {
struct FileSystem;
}  // namespace korvel::platform

namespace korvel::testing {

// A new empty directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Makes a directory the current one for the lifetime of the scope.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& path);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::string previous_;
};

struct RunResult {
    std::string out;  // every byte written to standard output
    int status = -1;  // exit status, or 128 + signal
    // A run in this process: the string store as the run left it.
    int store_live = -1;    // bytes of live strings
    int store_carved = -1;  // bytes carved for channel records
};

// Runs korvel with the arguments in `dir`, standard input fed from `input`
// (a file, so it is redirected), standard output captured in a file.
RunResult run_korvel(const std::string& dir, const std::vector<std::string>& args, const std::string& input);

// Runs a program (argv[0] a path) the same way.
RunResult run_command(const std::string& dir, std::vector<std::string> argv, const std::string& input);

// Runs the whole program once in this process, in the current directory:
// the command tail, standard input fed from `input`, standard output
// captured, the file services `files` (the host's when nullptr). The run's
// state is made new before and after.
RunResult run_in_process(const std::string& tail, const std::string& input, platform::FileSystem* files = nullptr);

// Path of the built binary.
std::string korvel_binary();

std::string read_file(const std::string& path);

// Every entry under a directory, by its path below it: "file " and its
// bytes, "directory", or "link to " and where the link leads.
std::map<std::string, std::string> snapshot(const std::string& dir, const std::string& prefix = "");
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

}  // namespace korvel::testing
