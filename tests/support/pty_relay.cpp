/*
 * Lets the test program act as a delaying relay between its terminal and another command. A static
 * object checks the environment before main; when the delay variable is set, it rebuilds the
 * command line and enters the relay, which ends the process itself. The relay runs the command on
 * a new pseudo-terminal, copies its output at once and queues the input until each piece is due.
 * The shell text that starts all this is built at the end.
 */
#include "support/pty_relay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>

namespace korvel::testing {
namespace {

constexpr const char* kDelayVariable = "KORVEL_PTY_RELAY_DELAY_MS";
using Clock = std::chrono::steady_clock;

// A piece of input and the time it may go on. The delay is the same for each piece, so the queue
// is in due order and its front is the next one to send.
struct Held {
    Clock::time_point due;
    std::string bytes;
};

void write_all(int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, bytes, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        bytes += put;
        n -= static_cast<std::size_t>(put);
    }
}

[[noreturn]] void relay(int delay_ms, char** command) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // Exit status 125 stands for a relay that could not be set up, 126 for a terminal the child
    // could not open, and 127 for a command that could not be run.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) ::_exit(125);
    const char* slave_name = ::ptsname(master);
    winsize size{};
    ::ioctl(0, TIOCGWINSZ, &size);
    termios outer{};
    const bool outer_tty = ::tcgetattr(0, &outer) == 0;
    const pid_t child = ::fork();
    if (child < 0) ::_exit(125);
    // The child needs a session of its own before it can take the new terminal as its controlling
    // one. It gets the modes read before the outer terminal went raw.
    if (child == 0) {
        ::setsid();
        const int slave = ::open(slave_name, O_RDWR);
        if (slave < 0) ::_exit(126);
        ::ioctl(slave, TIOCSCTTY, 0);
        if (outer_tty) ::tcsetattr(slave, TCSANOW, &outer);
        ::ioctl(slave, TIOCSWINSZ, &size);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::close(slave);
        ::close(master);
        ::unsetenv(kDelayVariable);
        ::execvp(command[0], command);
        ::_exit(127);
    }
    // In raw mode Ctrl-C arrives as a byte and is passed on; the inner terminal's modes then
    // decide what it does.
    if (outer_tty) {
        termios raw = outer;
        ::cfmakeraw(&raw);
        ::tcsetattr(0, TCSANOW, &raw);
    }
    std::deque<Held> held;
    bool outer_open = true;
    for (;;) {
        // With nothing held, poll waits without limit; otherwise until the front piece is due. The
        // cast drops fractions, so 37.6 ms left waits 37 and the next rounds cover the rest.
        int wait = -1;
        if (!held.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(held.front().due - Clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        // poll skips a negative descriptor, so the program's output still flows after the outer
        // input has ended.
        pollfd p[2] = {{master, POLLIN, 0}, {outer_open ? 0 : -1, POLLIN, 0}};
        const int ready = ::poll(p, 2, wait);
        if (ready < 0 && errno != EINTR) break;
        // Due pieces go out before the check of ready, because a timeout is just when one has come
        // due.
        while (!held.empty() && held.front().due <= Clock::now()) {
            write_all(master, held.front().bytes.data(), held.front().bytes.size());
            held.pop_front();
        }
        if (ready <= 0) continue;
        char buffer[4096];
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) break;  // the program and all on its terminal are gone
            write_all(1, buffer, static_cast<std::size_t>(got));
        }
        if ((p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = ::read(0, buffer, sizeof buffer);
            if (got <= 0) {
                outer_open = false;
            } else {
                held.push_back(Held{Clock::now() + std::chrono::milliseconds(delay_ms),
                                    std::string(buffer, static_cast<std::size_t>(got))});
            }
        }
    }
    if (outer_tty) ::tcsetattr(0, TCSANOW, &outer);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Runs before the test program's main when it was started as a relay.
struct RelayStart {
    // No argc or argv reaches a static constructor, so the words come from /proc/self/cmdline.
    RelayStart() {
        const char* delay = std::getenv(kDelayVariable);
        if (delay == nullptr) return;
        std::string line;
        int fd = ::open("/proc/self/cmdline", O_RDONLY);
        char chunk[4096];
        ssize_t got = 0;
        while (fd >= 0 && (got = ::read(fd, chunk, sizeof chunk)) > 0) line.append(chunk, static_cast<std::size_t>(got));
        if (fd >= 0) ::close(fd);
        static std::string kept = line;
        std::deque<char*> words;
        std::size_t start = 0;
        // Each word ends in a NUL: "prog\0sh\0-c\0" gives words at 0, 5 and 8, and the next start,
        // 11, is the end.
        while (start < kept.size()) {
            words.push_back(&kept[start]);
            start = kept.find('\0', start);
            if (start == std::string::npos) break;
            ++start;
        }
        static char* argv[64] = {};
        std::size_t n = 0;
        // Word 0 is this program. At most 63 words are kept, so the last slot stays null, as
        // execvp needs.
        for (std::size_t i = 1; i < words.size() && n + 1 < 64; ++i) argv[n++] = words[i];
        if (n == 0) ::_exit(125);
        relay(std::atoi(delay), argv);
    }
};

const RelayStart g_relay_start;

std::string self_path() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

// The command goes in unquoted for the shell to split, so the caller quotes its words.
std::string pty_relay_command(int delay_ms, const std::string& command) {
    return std::string(kDelayVariable) + "=" + std::to_string(delay_ms) + " '" + self_path() + "' " + command;
}

}  // namespace korvel::testing
