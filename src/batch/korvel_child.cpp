#include "batch/korvel_child.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korvel::batch {
namespace {

bool is_program(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string current_directory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// The one CR of the answer, in a pipe of its own: the read end, or -1.
int answer_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    const char cr = '\r';
    const bool written = ::write(ends[1], &cr, 1) == 1;
    ::close(ends[1]);
    if (!written) {
        ::close(ends[0]);
        return -1;
    }
    return ends[0];
}

}  // namespace

std::string find_korvel() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        const std::string_view own(self, static_cast<std::size_t>(n));
        std::string path(own.substr(0, own.rfind('/') + 1));
        path.append("korvel");
        if (is_program(path)) return path;
    }
    const char* search = std::getenv("PATH");
    std::string_view rest = search != nullptr ? search : "";
    while (search != nullptr) {
        const std::size_t colon = rest.find(':');
        // An empty entry is the current directory.
        const std::string_view dir = rest.substr(0, colon);
        std::string path(dir.empty() ? std::string_view(".") : dir);
        path.append("/korvel");
        if (is_program(path)) {
            if (path.front() == '/') return path;
            std::string absolute = current_directory();
            absolute.push_back('/');
            absolute.append(path);
            return absolute;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

Child start_korvel(const std::string& korvel, int directory, const std::string& name) {
    Child child;
    const int input = answer_pipe();
    int output[2] = {-1, -1};
    if (input < 0 || ::pipe2(output, O_CLOEXEC) != 0) {
        child.error = errno;
        if (input >= 0) ::close(input);
        return child;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    posix_spawn_file_actions_addfchdir_np(&actions, directory);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Until the child has its own process group it is in korvel-all's, where
    // the terminal's interrupt key reaches it; it keeps SIGINT held through
    // the start, so such a SIGINT waits, and korvel, which ignores SIGINT
    // for its whole run, drops it. Every other signal is let through.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &held);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::string program = korvel;
    std::string argument = name;
    char* argv[] = {program.data(), argument.data(), nullptr};
    const int failed = ::posix_spawn(&child.pid, korvel.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input);
    ::close(output[1]);
    if (failed != 0) {
        ::close(output[0]);
        child.pid = -1;
        child.error = failed;
        // The file actions run before the program is loaded: a directory
        // that cannot be entered fails the start as well.
        child.directory_refused = ::faccessat(directory, ".", X_OK, 0) != 0;
        return child;
    }
    child.output = output[0];
    return child;
}

int wait_for_child(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 255;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace korvel::batch
