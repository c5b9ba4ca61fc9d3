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
#include <ctime>
#include <string>

#include "platform/cursor_report.hpp"
#include "platform/terminal.hpp"
#include "platform/terminal_restore.hpp"

namespace korvel::platform {
namespace {

constexpr int kCursorReportWait = 200;  // ms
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

// Waits until fd can be read, at most timeout_ms (no limit when negative).
bool readable(int fd, int timeout_ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int wait = timeout_ms < 0 ? -1 : milliseconds_left(deadline);
        const int ready = ::poll(&p, 1, wait);
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true;  // let the read report it
    }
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

class HostTerminal final : public Terminal {
public:
    bool open_keys() override {
        if (keys_fd_ >= 0) return true;
        if (::isatty(kStdinFd) != 1) return false;
        termios found{};
        if (::tcgetattr(kStdinFd, &found) != 0) return false;
        catch_fatal_signals();
        keep_modes(ModesSlot::keys, kStdinFd, found);
        const termios keys = key_mode(found);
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
        catch_fatal_signals();
        keep_screen(screen_fd_);
        return true;
    }

    TerminalSize size() override {
        winsize ws{};
        if (screen_fd_ < 0 || ::ioctl(screen_fd_, TIOCGWINSZ, &ws) != 0) return TerminalSize{};
        return TerminalSize{ws.ws_row, ws.ws_col};
    }

    CursorPlace cursor_place() override {
        if (screen_fd_ < 0) return CursorPlace{};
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
        if (!readable(keys_fd_, timeout_ms)) return kNoKeyByte;
        for (;;) {
            unsigned char byte = 0;
            const ssize_t got = ::read(keys_fd_, &byte, 1);
            if (got == 1) return byte;
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EAGAIN) return kNoKeyByte;
            return kEndOfKeys;
        }
    }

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
        {
            FatalSignalsHeld held;
            put_back_terminal();
            keep_screen(-1);
            release_fatal_signals();
        }
        if (screen_owned_) ::close(screen_fd_);
        screen_fd_ = -1;
        screen_owned_ = false;
        keys_fd_ = -1;
        kept_.clear();
    }

private:
    static constexpr int kStdinFd = 0;
    static constexpr int kStdoutFd = 1;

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

    // Sends the question and reads the answer from `fd`. With `keep`, the
    // other bytes read are keys typed ahead and stay for read_key_byte.
    CursorPlace ask_cursor(int fd, bool keep) {
        write_all(screen_fd_, kAskCursor);
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCursorReportWait);
        std::string read_so_far;
        for (;;) {
            const CursorReportFind report = find_cursor_report(read_so_far);
            if (report.found) {
                read_so_far.erase(report.start, report.length);
                if (keep) kept_ += read_so_far;
                return report.place;
            }
            const int left = milliseconds_left(deadline);
            if (left == 0 || !readable(fd, left)) break;
            char chunk[64];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            read_so_far.append(chunk, static_cast<std::size_t>(got));
        }
        if (keep) kept_ += read_so_far;
        return CursorPlace{};
    }

    // The screen's terminal is not the keyboard's: its answer is read there
    // in a short-lived key mode. When something typed already waits on it,
    // the question is not asked, so that nothing typed is swallowed.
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
            keep_modes(ModesSlot::brief, fd, found);
            termios quiet = found;
            quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            quiet.c_cc[VMIN] = 1;
            quiet.c_cc[VTIME] = 0;
            ::tcsetattr(fd, TCSANOW, &quiet);
            int waiting = 0;
            if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0) place = ask_cursor(fd, false);
            ::tcsetattr(fd, TCSANOW, &found);
            forget_modes(ModesSlot::brief);
        }
        if (own) ::close(fd);
        return place;
    }

    int keys_fd_ = -1;
    int screen_fd_ = -1;
    bool screen_owned_ = false;
    std::string kept_;  // typed while the cursor position was asked
};

}  // namespace

Terminal& host_terminal() {
    static HostTerminal terminal;
    return terminal;
}

}  // namespace korvel::platform
