/*
 * Runs korvel on a pseudo-terminal whose other side is a libvterm screen kept in this process. A
 * reader thread takes what korvel writes, records it and feeds it to the emulator, while the
 * test's thread types into the same master side and looks at the screen under a shared lock. The
 * emulator's replies go back to korvel from within the reader thread. The destructor must end the
 * child first, then join the reader, and only then release the terminal and the emulator. Built
 * without libvterm, the same interface is there, but constructing a run throws.
 */
#include "support/vterm_terminal.hpp"

#include <stdexcept>

#if KORVEL_HAVE_VTERM

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <vterm.h>

#include "console/glyphs.hpp"

namespace korvel::testing {

struct VtermRun::State {
    // Guards the emulator, its screen, the size and the sent bytes, which the reader thread shares
    // with the test's thread. The master and the process id are set before the reader starts and
    // don't change afterwards; the exit status is not touched by the reader.
    std::mutex lock;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int master = -1;
    pid_t pid = -1;
    std::optional<int> status;
    std::string sent;
    std::thread reader;
    int rows = 0;
    int columns = 0;
    std::string slave;
};

namespace {

constexpr auto kPollEvery = std::chrono::milliseconds(20);

// What the emulator answers (the cursor position report) goes back to
// korvel as if typed.
void on_output(const char* bytes, std::size_t n, void* user) {
    // Runs inside vterm_input_write, so read_screen() already holds the lock; taking it here again
    // would deadlock, as std::mutex is not recursive.
    write_all(static_cast<VtermRun::State*>(user)->master, std::string(bytes, n));
}

// The bytes an xterm sends for the keys of TerminalRun's names.
const std::map<std::string, std::string>& key_bytes() {
    // A control key is its letter's place in the alphabet: C-c is 3, C-t is 20, or 0x14. Enter
    // sends a carriage return, as a keyboard does, not a newline.
    static const std::map<std::string, std::string> bytes = {
        {"Enter", "\r"},        {"Home", "\x1b[H"},  {"End", "\x1b[F"},  {"BSpace", "\x7f"},
        {"Left", "\x1b[D"},     {"Right", "\x1b[C"}, {"Up", "\x1b[A"},   {"Down", "\x1b[B"},
        {"IC", "\x1b[2~"},      {"DC", "\x1b[3~"},   {"Escape", "\x1b"}, {"C-t", "\x14"},
        {"C-c", "\x03"},
    };
    return bytes;
}

void read_screen(VtermRun::State* s) {
    char buffer[4096];
    for (;;) {
        // The read waits without the lock, so the screen can be looked at while korvel is silent.
        const ssize_t got = ::read(s->master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;  // EIO once every holder of the terminal is gone
        const std::lock_guard<std::mutex> hold(s->lock);
        // Recording and feeding happen under one hold of the lock, so bytes found in sent() are
        // already on the screen that a later rows() reads.
        s->sent.append(buffer, static_cast<std::size_t>(got));
        vterm_input_write(s->vt, buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

bool vterm_available() { return true; }

VtermRun::VtermRun(const std::string& dir, VtermRunOptions options) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.rows = options.rows;
    s.columns = options.columns;
    s.vt = vterm_new(options.rows, options.columns);
    vterm_set_utf8(s.vt, 1);
    s.screen = vterm_obtain_screen(s.vt);
    vterm_screen_reset(s.screen, 1);
    // The callback keeps the address of the state. The state is allocated on its own and lives as
    // long as the run, so the pointer stays valid.
    vterm_output_set_callback(s.vt, &on_output, &s);

    // Close-on-exec keeps the master out of the shell and korvel, which are to hold only the other
    // side of the terminal.
    s.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.master < 0 || ::grantpt(s.master) != 0 || ::unlockpt(s.master) != 0) throw std::runtime_error("no pty");
    // ptsname may return a buffer that its next call overwrites, hence the copy. The window size
    // is set below before the fork, so korvel finds it at its first question.
    const std::string slave = ::ptsname(s.master);
    s.slave = slave;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    ::ioctl(s.master, TIOCSWINSZ, &size);

    std::string command = shell_quoted(korvel_binary());
    for (const std::string& a : options.args) command.append(1, ' ').append(shell_quoted(a));
    if (!options.stdin_file.empty()) command += " < " + shell_quoted(options.stdin_file);
    // The shell ends with korvel's status, after printing the mark where korvel left the cursor.
    // Because commands follow korvel on this line, the shell stays as its parent, which
    // korvel_pid() relies on.
    const std::string line = "cd " + shell_quoted(dir) + " || exit 1; " + options.before + "\n" + command +
                             " 2>/dev/null; st=$?; printf '$ '; exit $st";
    s.pid = ::fork();
    if (s.pid < 0) throw std::runtime_error("fork failed");
    if (s.pid == 0) {
        ::setsid();
        // After setsid the child has no controlling terminal and leads its own process group. The
        // first lets the pseudo-terminal become the controlling one, the second lets the
        // destructor reach the group by this process id.
        const int fd = ::open(slave.c_str(), O_RDWR);
        if (fd < 0) ::_exit(126);
        ::ioctl(fd, TIOCSCTTY, 0);
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // If the open itself gave one of the descriptors 0 to 2, closing it would take away a
        // standard stream.
        if (fd > 2) ::close(fd);
        ::signal(SIGPIPE, SIG_DFL);
        ::setenv("TERM", options.term.c_str(), 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Started after the fork, so the child is not split off while this reader might hold the lock.
    s.reader = std::thread(&read_screen, &s);
}

VtermRun::~VtermRun() {
    State& s = *state_;
    // The whole session (the shell line and korvel), so that nothing holds
    // the terminal's other side: then the reader meets its end.
    if (s.pid > 0) {
        ::kill(-s.pid, SIGKILL);
        int status = 0;
        // A status already collected by wait_for_exit() means the child has been reaped and there
        // is nothing left to wait for.
        if (!s.status) ::waitpid(s.pid, &status, 0);
    }
    // The reader uses both the master and the emulator, so neither may be released before it has
    // ended.
    if (s.reader.joinable()) s.reader.join();
    ::close(s.master);
    vterm_free(s.vt);
}

bool VtermRun::wait_for_keyboard() {
    return wait_until([&] { return sent().find("\x1b[6n") != std::string::npos; });
}

void VtermRun::keys(const std::vector<std::string>& names) {
    std::string bytes;
    for (const std::string& name : names) {
        const auto found = key_bytes().find(name);
        // An unknown name throws before anything is typed, so a list of keys is sent whole or not
        // at all.
        if (found == key_bytes().end()) throw std::runtime_error("no bytes for the key " + name);
        bytes += found->second;
    }
    type(bytes);
}

// Writes without the lock, so the reader can go on taking korvel's output while this write waits
// for room.
void VtermRun::type(const std::string& text) { write_all(state_->master, text); }

std::vector<std::string> VtermRun::rows() {
    State& s = *state_;
    const std::lock_guard<std::mutex> hold(s.lock);
    std::vector<std::string> all;
    for (int r = 0; r < s.rows; ++r) {
        std::string text;
        for (int c = 0; c < s.columns; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(s.screen, VTermPos{r, c}, &cell);
            // A cell never written to holds 0 and counts as a blank, so it keeps its column and is
            // trimmed at the end of a row like a typed space.
            console::append_utf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        all.push_back(text);
    }
    return all;
}

std::string VtermRun::row(int number) {
    const std::vector<std::string> all = rows();
    return number >= 1 && number <= static_cast<int>(all.size()) ? all[static_cast<std::size_t>(number - 1)] : "";
}

CursorAt VtermRun::cursor() {
    State& s = *state_;
    const std::lock_guard<std::mutex> hold(s.lock);
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(s.vt), &pos);
    return CursorAt{pos.row + 1, pos.col + 1};
}

void VtermRun::resize(int rows, int columns) {
    State& s = *state_;
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        // The emulator gets the new size before the terminal does: korvel may redraw as soon as it
        // hears of the change, and that output must meet a screen of the new size.
        vterm_set_size(s.vt, rows, columns);
        s.rows = rows;
        s.columns = columns;
    }
    // The terminal tells korvel's process group with SIGWINCH.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(s.master, TIOCSWINSZ, &size);
}

bool VtermRun::wait_until(const std::function<bool()>& ready, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Called with the lock free, since the conditions used here take it themselves through
        // rows(), cursor() and sent().
        if (ready()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(kPollEvery);
    }
}

bool VtermRun::wait_for_row(int number, const std::string& text, std::optional<CursorAt> at) {
    return wait_until([&] { return row(number) == text && (!at || cursor() == *at); });
}

bool VtermRun::wait_for_text(const std::string& text) {
    return wait_until([&] {
        for (const std::string& r : rows()) {
            if (r.find(text) != std::string::npos) return true;
        }
        return false;
    });
}

std::optional<int> VtermRun::wait_for_exit(std::chrono::seconds limit) {
    State& s = *state_;
    wait_until(
        [&] {
            // A child can be reaped only once, so the status is kept and later calls answer from
            // it.
            if (s.status) return true;
            int status = 0;
            if (::waitpid(s.pid, &status, WNOHANG) == s.pid) {
                // A signal that ends korvel arrives as the shell's ordinary exit status, such as
                // 143 for SIGTERM. The other branch is for the shell itself being killed: signal 9
                // gives 128 + 9 = 137.
                s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return s.status.has_value();
        },
        limit);
    return s.status;
}

std::string VtermRun::sent() {
    const std::lock_guard<std::mutex> hold(state_->lock);
    // Returns a copy made under the lock, as the reader may be appending.
    return state_->sent;
}

int VtermRun::korvel_pid() {
    // korvel runs as the shell line's child.
    const std::string children =
        "/proc/" + std::to_string(state_->pid) + "/task/" + std::to_string(state_->pid) + "/children";
    int pid = 0;
    wait_until([&] {
        // The file lists process ids separated by blanks and atoi takes the first. It is empty
        // until the shell has started a child, which gives 0 and another poll; 0 is also the
        // result at the deadline.
        pid = std::atoi(read_file(children).c_str());
        return pid > 0;
    });
    return pid;
}

std::string VtermRun::pane_tty() { return state_->slave; }

std::string VtermRun::describe() {
    std::string out = "libvterm screen:\n";
    int number = 1;
    for (const std::string& r : rows()) out += std::to_string(number++) + "|" + r + "\n";
    const CursorAt at = cursor();
    out += "cursor: row " + std::to_string(at.row) + ", column " + std::to_string(at.column) + "\n";
    return out;
}

}  // namespace korvel::testing

#else

namespace korvel::testing {

// Empty but complete, which the unique_ptr to it needs when it is destroyed.
struct VtermRun::State {};

bool vterm_available() { return false; }

VtermRun::VtermRun(const std::string&, VtermRunOptions) {
    throw std::runtime_error("libvterm not found at build time (libvterm-dev)");
}
VtermRun::~VtermRun() = default;
// The constructor throws, so no object exists to call these on; the bodies are there for the
// linker.
bool VtermRun::wait_for_keyboard() { return false; }
void VtermRun::keys(const std::vector<std::string>&) {}
void VtermRun::type(const std::string&) {}
std::vector<std::string> VtermRun::rows() { return {}; }
std::string VtermRun::row(int) { return ""; }
CursorAt VtermRun::cursor() { return {}; }
void VtermRun::resize(int, int) {}
bool VtermRun::wait_until(const std::function<bool()>&, std::chrono::seconds) { return false; }
bool VtermRun::wait_for_row(int, const std::string&, std::optional<CursorAt>) { return false; }
bool VtermRun::wait_for_text(const std::string&) { return false; }
std::optional<int> VtermRun::wait_for_exit(std::chrono::seconds) { return std::nullopt; }
std::string VtermRun::sent() { return ""; }
std::string VtermRun::describe() { return ""; }
int VtermRun::korvel_pid() { return 0; }
std::string VtermRun::pane_tty() { return ""; }

}  // namespace korvel::testing

#endif
