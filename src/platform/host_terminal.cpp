// The host's terminal: standard input's terminal for the keys, standard
// output's (or the controlling terminal) for the screen.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/cursor_report.hpp"
#include "platform/run_signals.hpp"
#include "platform/terminal.hpp"
#include "platform/terminal_restore.hpp"

namespace korvel::platform {
namespace {

constexpr int kCursorReportWait = 200;   // ms: the layout waits this long
constexpr int kLateReportWait = 1500;    // ms after the question: the end waits this long
constexpr int kReportTailWait = 100;     // ms for each further part of a report begun
constexpr std::size_t kLongestReport = 16;
constexpr std::string_view kAskCursor = "\x1b[6n";

using Clock = std::chrono::steady_clock;

int milliseconds_left(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Non-canonical, no echo, no signal keys, no flow control, no translation of
// CR or NL on input; one byte is enough for a read. Output is left as it is.
termios key_mode(termios modes) {
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | ISIG | IEXTEN));
    modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK));
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

bool is_controlling_terminal(int fd) {
    const pid_t session = ::tcgetsid(fd);
    return session != -1 && session == ::getsid(0);
}

// Two descriptors of one terminal; /dev/tty is a device of its own that
// stands for the controlling terminal.
bool same_terminal(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
    if (sa.st_rdev == sb.st_rdev) return true;
    return is_controlling_terminal(a) && is_controlling_terminal(b);
}

enum class Ready { input, change, none };

// Waits until fd can be read, or a change of the terminal is noted, at most
// timeout_ms (no limit when negative).
Ready wait_readable(int fd, int timeout_ms, bool with_changes) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    const int changes = with_changes ? terminal_changes_fd() : -1;
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {changes, POLLIN, 0}};
        const int wait = timeout_ms < 0 ? -1 : milliseconds_left(deadline);
        const int ready = ::poll(p, changes >= 0 ? 2 : 1, wait);
        if (ready > 0) return (p[1].revents & POLLIN) != 0 ? Ready::change : Ready::input;
        if (ready == 0) return Ready::none;
        if (errno != EINTR) return Ready::input;  // let the read report it
    }
}

bool readable(int fd, int timeout_ms) { return wait_readable(fd, timeout_ms, false) == Ready::input; }

// Reads from fd into `so_far` until the cursor report is among the bytes or
// the deadline has passed. What has arrived by the deadline is read all the
// same, and a report begun by then is read to its end.
CursorReportFind read_until_report(int fd, Clock::time_point deadline, std::string& so_far) {
    for (;;) {
        const CursorReportFind report = find_cursor_report(so_far);
        if (report.found) return report;
        int wait = milliseconds_left(deadline);
        if (wait == 0 && cursor_report_begun(so_far)) wait = kReportTailWait;
        if (!readable(fd, wait)) return report;
        char chunk[64];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return report;
        so_far.append(chunk, static_cast<std::size_t>(got));
    }
}

// The modes of a screen that is not the keyboard's terminal while korvel
// draws on it: no echo, so that keys typed meanwhile wait, unshown, for
// whatever reads the terminal next.
termios screen_mode(termios modes) {
    modes.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    return modes;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

// A descriptor of the same terminal whose writes never wait (a fresh open of
// the device, so the shared descriptor's flags stay as they are).
int open_nonblocking_twin(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool term_addresses_cursor() {
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

class HostTerminal final : public Terminal {
public:
    bool open_keys() override {
        if (keys_fd_ >= 0) return true;
        if (::isatty(kStdinFd) != 1) return false;
        termios found{};
        if (::tcgetattr(kStdinFd, &found) != 0) return false;
        const termios keys = key_mode(found);
        {
            const RunSignalsHeld held;
            keep_modes(ModesSlot::keys, kStdinFd, found);
            keep_run_mode(ModesSlot::keys, keys);
        }
        ::tcsetattr(kStdinFd, TCSANOW, &keys);
        keys_fd_ = kStdinFd;
        keep_typed_ahead((found.c_iflag & ICRNL) != 0);
        return true;
    }

    bool open_screen(bool stdout_console) override {
        if (screen_fd_ >= 0) return true;
        if (stdout_console && ::isatty(kStdoutFd) == 1) {
            screen_fd_ = kStdoutFd;
        } else {
            const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return false;
            screen_fd_ = fd;
            screen_owned_ = true;
        }
        quick_fd_ = open_nonblocking_twin(screen_fd_);
        {
            const RunSignalsHeld held;
            keep_screen(screen_fd_, quick_fd_);
        }
        if (keys_fd_ < 0 || !same_terminal(keys_fd_, screen_fd_)) quiet_screen();
        return true;
    }

    TerminalSize size() override {
        winsize ws{};
        if (screen_fd_ < 0 || ::ioctl(screen_fd_, TIOCGWINSZ, &ws) != 0) return TerminalSize{};
        return TerminalSize{ws.ws_row, ws.ws_col};
    }

    bool addresses_cursor() override { return term_addresses_cursor(); }

    TerminalChanges changes() override { return take_terminal_changes(); }

    CursorPlace cursor_place() override {
        if (screen_fd_ < 0 || report_pending_) return CursorPlace{};
        if (keys_fd_ >= 0 && same_terminal(keys_fd_, screen_fd_)) return ask_cursor(keys_fd_, true);
        return ask_cursor_elsewhere();
    }

    void write_screen(std::string_view bytes) override {
        if (screen_fd_ >= 0) write_all(screen_fd_, bytes);
    }

    void set_restore_bytes(std::string_view bytes) override { keep_restore_bytes(bytes); }

    int read_key_byte(int timeout_ms) override {
        if (!kept_.empty()) {
            const auto byte = static_cast<unsigned char>(kept_.front());
            kept_.erase(0, 1);
            return byte;
        }
        if (keys_fd_ < 0) return kEndOfKeys;
        const Ready ready = wait_readable(keys_fd_, timeout_ms, true);
        if (ready == Ready::change) return kTerminalChanged;
        if (ready == Ready::none) return kNoKeyByte;
        for (;;) {
            unsigned char byte = 0;
            const ssize_t got = ::read(keys_fd_, &byte, 1);
            if (got == 1) {
                note_key_byte(byte);
                return byte;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EAGAIN) return kNoKeyByte;
            return kEndOfKeys;
        }
    }

    void give_back_keys(std::string_view bytes) override { give_back_ += bytes; }

    void discard_keys() override {
        kept_.clear();
        if (keys_fd_ >= 0) ::tcflush(keys_fd_, TCIFLUSH);
    }

    void pause_ms(int ms) override {
        timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }

    void restore() override {
        const int give_back_fd = report_fd_ >= 0 ? report_fd_ : (keys_fd_ >= 0 ? keys_fd_ : screen_fd_);
        {
            const RunSignalsHeld held;
            await_late_report();
            // Given back while echo is still off, so that they show once,
            // when the shell reads them.
            if (give_back_fd >= 0 && terminal_in_foreground(give_back_fd)) put_into_input(give_back_fd, give_back_);
            give_back_.clear();
            put_back_terminal();
            keep_screen(-1, -1);
        }
        if (report_fd_owned_) ::close(report_fd_);
        report_fd_ = -1;
        report_fd_owned_ = false;
        if (quick_fd_ >= 0) ::close(quick_fd_);
        quick_fd_ = -1;
        if (screen_owned_) ::close(screen_fd_);
        screen_fd_ = -1;
        screen_owned_ = false;
        keys_fd_ = -1;
        kept_.clear();
    }

private:
    static constexpr int kStdinFd = 0;
    static constexpr int kStdoutFd = 1;

    // A screen that is not the keyboard's: its echo off for the run, from
    // the foreground only (in the background its modes are the shell's; a
    // continue in the foreground sets them).
    void quiet_screen() {
        termios found{};
        if (::tcgetattr(screen_fd_, &found) != 0) return;
        const termios quiet = screen_mode(found);
        const RunSignalsHeld held;
        keep_modes(ModesSlot::screen, screen_fd_, found);
        keep_run_mode(ModesSlot::screen, quiet);
        if (terminal_in_foreground(screen_fd_)) ::tcsetattr(screen_fd_, TCSANOW, &quiet);
    }

    // Keys typed before the run went through the modes found at start; when
    // those turned CR into NL, an Enter typed then arrives as NL.
    void keep_typed_ahead(bool cr_became_nl) {
        int waiting = 0;
        if (::ioctl(keys_fd_, FIONREAD, &waiting) != 0) return;
        std::string early;
        while (static_cast<int>(early.size()) < waiting && readable(keys_fd_, 0)) {
            char chunk[256];
            const ssize_t got = ::read(keys_fd_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            early.append(chunk, static_cast<std::size_t>(got));
        }
        if (cr_became_nl) {
            for (char& c : early) {
                if (c == '\n') c = '\r';
            }
        }
        kept_ += early;
    }

    // A report that comes late arrives among the keys (the keyboard passes
    // over it); once it has come, the end need not wait for it.
    void note_key_byte(unsigned char byte) {
        if (!report_pending_) return;
        recent_ += static_cast<char>(byte);
        if (recent_.size() > kLongestReport) recent_.erase(0, recent_.size() - kLongestReport);
        if (find_cursor_report(recent_).found) {
            report_pending_ = false;
            recent_.clear();
        }
    }

    // Sends the question and reads the answer from `fd`. With `keep`, the
    // other bytes read are keys typed ahead and stay for read_key_byte;
    // otherwise they belong to whatever reads the terminal after korvel.
    // Without an answer in time, the report is awaited at the end.
    CursorPlace ask_cursor(int fd, bool keep) {
        write_all(screen_fd_, kAskCursor);
        asked_at_ = Clock::now();
        const Clock::time_point deadline = asked_at_ + std::chrono::milliseconds(kCursorReportWait);
        std::string read_so_far;
        const CursorReportFind report = read_until_report(fd, deadline, read_so_far);
        if (report.found) {
            read_so_far.erase(report.start, report.length);
            (keep ? kept_ : give_back_) += read_so_far;
            return report.place;
        }
        // What came may be the report's first part: it is read again at
        // the end, with the rest.
        if (keep) {
            kept_ += read_so_far;
            for (char c : read_so_far) note_key_byte(static_cast<unsigned char>(c));
        } else {
            late_start_ = read_so_far;
        }
        report_pending_ = true;
        report_fd_ = fd;
        return CursorPlace{};
    }

    // The screen's terminal is not the keyboard's: its answer is read there
    // in a short-lived quiet mode. When something typed already waits on it,
    // the question is not asked, so that nothing typed is swallowed. When the
    // answer is late, the quiet mode stays until the end of the run, which
    // reads it then.
    CursorPlace ask_cursor_elsewhere() {
        int fd = screen_fd_;
        bool own = false;
        if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR) {
            const char* name = ::ttyname(screen_fd_);
            if (name == nullptr) return CursorPlace{};
            fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return CursorPlace{};
            own = true;
        }
        CursorPlace place;
        termios found{};
        if (::tcgetattr(fd, &found) == 0) {
            termios quiet = found;
            quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            quiet.c_cc[VMIN] = 1;
            quiet.c_cc[VTIME] = 0;
            int waiting = 0;
            if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0) {
                {
                    const RunSignalsHeld held;
                    keep_modes(ModesSlot::brief, fd, found);
                    keep_run_mode(ModesSlot::brief, quiet);
                }
                ::tcsetattr(fd, TCSANOW, &quiet);
                place = ask_cursor(fd, false);
                if (report_pending_) {
                    report_fd_owned_ = own;
                    return place;
                }
                ::tcsetattr(fd, TCSANOW, &found);
                forget_modes(ModesSlot::brief);
            }
        }
        if (own) ::close(fd);
        return place;
    }

    // The end: a report still on its way is read before the modes go back,
    // so that it is neither shown nor left as input; whatever else comes
    // with it is given back.
    void await_late_report() {
        if (!report_pending_ || report_fd_ < 0) return;
        const Clock::time_point deadline = asked_at_ + std::chrono::milliseconds(kLateReportWait);
        std::string read_so_far = late_start_;
        late_start_.clear();
        const CursorReportFind report = read_until_report(report_fd_, deadline, read_so_far);
        if (report.found) read_so_far.erase(report.start, report.length);
        give_back_ += read_so_far;
        report_pending_ = false;
    }

    // Into the terminal's input queue, as if typed (where the system allows
    // it; otherwise the bytes are lost).
    static void put_into_input(int fd, const std::string& bytes) {
        for (char c : bytes) {
            if (::ioctl(fd, TIOCSTI, &c) != 0) return;
        }
    }

    int keys_fd_ = -1;
    int screen_fd_ = -1;
    bool screen_owned_ = false;
    int quick_fd_ = -1;
    std::string kept_;  // typed while the cursor position was asked

    bool report_pending_ = false;  // asked, and not come yet
    Clock::time_point asked_at_{};
    int report_fd_ = -1;           // where it comes
    bool report_fd_owned_ = false;
    std::string late_start_;       // read while it was awaited, keys not kept
    std::string recent_;           // the last key bytes, to see it come late
    std::string give_back_;
};

}  // namespace

Terminal& host_terminal() {
    static HostTerminal terminal;
    return terminal;
}

}  // namespace korvel::platform
