#include "platform/terminal_restore.hpp"

#include "platform/ending_signal_hook.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace korvel::platform {
namespace {

constexpr int kSlots = 2;
constexpr std::size_t kLongestRestore = 512;
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

struct SavedModes {
    volatile sig_atomic_t fd = -1;
    termios modes{};
};

SavedModes g_saved[kSlots];
volatile sig_atomic_t g_screen_fd = -1;

// Two buffers: the one not in use is filled, then it becomes the one in use,
// so a signal never sees half a text.
char g_restore[2][kLongestRestore];
volatile sig_atomic_t g_restore_length[2] = {0, 0};
volatile sig_atomic_t g_restore_in_use = 0;

struct sigaction g_previous[kFatalCount];
bool g_caught = false;

void write_all(int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, bytes, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += put;
        n -= static_cast<std::size_t>(put);
    }
}

void on_fatal_signal(int signal_number) {
    const int saved_errno = errno;
    run_ending_signal_hook();
    put_back_terminal();
    errno = saved_errno;
    // The handler was installed to reset itself and not to hold the signal
    // off, so this ends the process by the signal's own action.
    ::raise(signal_number);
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

void forget_modes(ModesSlot slot) { g_saved[static_cast<int>(slot)].fd = -1; }

void keep_screen(int fd) { g_screen_fd = fd; }

void keep_restore_bytes(std::string_view bytes) {
    const int spare = 1 - g_restore_in_use;
    const std::size_t n = bytes.size() < kLongestRestore ? bytes.size() : kLongestRestore;
    std::memcpy(g_restore[spare], bytes.data(), n);
    g_restore_length[spare] = static_cast<sig_atomic_t>(n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_restore_in_use = spare;
}

void put_back_terminal() {
    const int in_use = g_restore_in_use;
    const int screen = g_screen_fd;
    if (screen >= 0 && g_restore_length[in_use] > 0) {
        write_all(screen, g_restore[in_use], static_cast<std::size_t>(g_restore_length[in_use]));
    }
    g_restore_length[0] = 0;
    g_restore_length[1] = 0;
    // The short-lived modes were taken last, so they go back first.
    for (int slot = kSlots - 1; slot >= 0; --slot) {
        const int fd = g_saved[slot].fd;
        if (fd < 0) continue;
        ::tcsetattr(fd, TCSANOW, &g_saved[slot].modes);
        g_saved[slot].fd = -1;
    }
}

void catch_fatal_signals() {
    if (g_caught) return;
    for (int i = 0; i < kFatalCount; ++i) {
        ::sigaction(kFatalSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = &on_fatal_signal;
        sigemptyset(&action.sa_mask);
        for (int other : kFatalSignals) sigaddset(&action.sa_mask, other);
        sigdelset(&action.sa_mask, kFatalSignals[i]);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(kFatalSignals[i], &action, nullptr);
    }
    g_caught = true;
}

void release_fatal_signals() {
    if (!g_caught) return;
    for (int i = 0; i < kFatalCount; ++i) ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    g_caught = false;
}

FatalSignalsHeld::FatalSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : kFatalSignals) sigaddset(&held, signal_number);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

FatalSignalsHeld::~FatalSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace korvel::platform
