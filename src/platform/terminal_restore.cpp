#include "platform/terminal_restore.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <unistd.h>

namespace korvel::platform {
namespace {

constexpr int kSlots = 3;
constexpr std::size_t kLongestRestore = 512;
// A screen that takes nothing for this long is given up.
constexpr int kWriteAttempts = 25;
constexpr long kWriteRetryNanoseconds = 10L * 1000 * 1000;

struct SavedModes {
    volatile sig_atomic_t fd = -1;
    termios modes{};
    volatile sig_atomic_t run_mode_kept = 0;
    termios run_mode{};
};

SavedModes g_saved[kSlots];
volatile sig_atomic_t g_screen_fd = -1;
volatile sig_atomic_t g_screen_nonblocking_fd = -1;

// Two buffers: the one not in use is filled, then it becomes the one in use,
// so a signal never sees half a text.
char g_restore[2][kLongestRestore];
volatile sig_atomic_t g_restore_length[2] = {0, 0};
volatile sig_atomic_t g_restore_in_use = 0;

// Writes without ever waiting long: a descriptor that does not block is
// retried a few times while the terminal takes nothing, then given up.
void write_bounded(const char* bytes, std::size_t n) {
    const int quick = g_screen_nonblocking_fd;
    const int fd = quick >= 0 ? quick : g_screen_fd;
    if (fd < 0) return;
    int attempts = 0;
    while (n > 0) {
        const ssize_t put = ::write(fd, bytes, n);
        if (put > 0) {
            bytes += put;
            n -= static_cast<std::size_t>(put);
            attempts = 0;
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (quick < 0 || (put < 0 && errno != EAGAIN) || ++attempts > kWriteAttempts) return;
        timespec pause{0, kWriteRetryNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
}

void send_restore_bytes() {
    const int in_use = g_restore_in_use;
    if (g_restore_length[in_use] > 0) {
        write_bounded(g_restore[in_use], static_cast<std::size_t>(g_restore_length[in_use]));
    }
}

// The short-lived modes were taken last, so they go back first.
void put_back_modes() {
    for (int slot = kSlots - 1; slot >= 0; --slot) {
        const int fd = g_saved[slot].fd;
        if (fd >= 0) ::tcsetattr(fd, TCSANOW, &g_saved[slot].modes);
    }
}

// The terminal whose foreground decides: the keyboard's, else the screen's.
int deciding_fd() {
    const int keys = g_saved[static_cast<int>(ModesSlot::keys)].fd;
    return keys >= 0 ? static_cast<int>(keys) : static_cast<int>(g_screen_fd);
}

}  // namespace

void keep_modes(ModesSlot slot, int fd, const termios& modes) {
    SavedModes& saved = g_saved[static_cast<int>(slot)];
    saved.fd = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    saved.modes = modes;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    saved.fd = fd;
}

void forget_modes(ModesSlot slot) {
    SavedModes& saved = g_saved[static_cast<int>(slot)];
    saved.fd = -1;
    saved.run_mode_kept = 0;
}

void keep_run_mode(ModesSlot slot, const termios& modes) {
    SavedModes& saved = g_saved[static_cast<int>(slot)];
    saved.run_mode_kept = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    saved.run_mode = modes;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    saved.run_mode_kept = 1;
}

bool terminal_in_foreground(int fd) { return fd >= 0 && ::tcgetpgrp(fd) == ::getpgrp(); }

void keep_screen(int fd, int nonblocking_fd) {
    g_screen_fd = -1;
    g_screen_nonblocking_fd = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_screen_nonblocking_fd = nonblocking_fd;
    g_screen_fd = fd;
}

void keep_restore_bytes(std::string_view bytes) {
    const int spare = 1 - g_restore_in_use;
    const std::size_t n = bytes.size() < kLongestRestore ? bytes.size() : kLongestRestore;
    std::memcpy(g_restore[spare], bytes.data(), n);
    g_restore_length[spare] = static_cast<sig_atomic_t>(n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_restore_in_use = spare;
}

void put_back_terminal() {
    if (terminal_in_foreground(deciding_fd())) {
        const int screen = g_screen_fd;
        if (screen >= 0) {
            // TCOON alone starts only output that TCOOFF stopped: the pair
            // starts it whatever stopped it.
            ::tcflow(screen, TCOOFF);
            ::tcflow(screen, TCOON);
        }
        send_restore_bytes();
        put_back_modes();
    }
    g_restore_length[0] = 0;
    g_restore_length[1] = 0;
    for (int slot = 0; slot < kSlots; ++slot) forget_modes(static_cast<ModesSlot>(slot));
}

void put_back_terminal_for_stop() {
    // Stopped in the background (a read or a mode change there): the
    // terminal is the shell's, not korvel's, to set.
    if (!terminal_in_foreground(deciding_fd())) return;
    send_restore_bytes();
    put_back_modes();
}

bool take_terminal_again() {
    if (!terminal_in_foreground(deciding_fd())) return false;
    for (const SavedModes& saved : g_saved) {
        const int fd = saved.fd;
        if (fd >= 0 && saved.run_mode_kept != 0) ::tcsetattr(fd, TCSANOW, &saved.run_mode);
    }
    return true;
}

}  // namespace korvel::platform
