/*
 * Keeps SIGINT and SIGTERM blocked after catch_interrupts and notes the first one that arrives
 * while a caller waits under waiting_mask. catch_interrupts has to run first, as it fills that
 * mask.
 */
#include "batch/interrupts.hpp"

#include <cstdlib>

namespace korvel::batch {
namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM};

volatile std::sig_atomic_t g_signal = 0;
sigset_t g_waiting;

void note(int signal_number) {
    if (g_signal == 0) g_signal = signal_number;
}

}  // namespace

void catch_interrupts() {
    sigset_t held;
    sigemptyset(&held);
    for (int n : kCaught) {
        struct sigaction previous {};
        ::sigaction(n, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = &note;
        sigemptyset(&action.sa_mask);
        ::sigaction(n, &action, nullptr);
        sigaddset(&held, n);
    }
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &held, &before);
    g_waiting = before;
    // The mask found at the start may already block these signals, so they are taken out of it.
    for (int n : kCaught) sigdelset(&g_waiting, n);
}

const sigset_t* waiting_mask() { return &g_waiting; }

int interrupt_signal() { return g_signal; }

void end_by_signal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
    // While the signal is blocked, raise only leaves it pending; the unblocking delivers it, and
    // _Exit is the fallback.
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal_number);
    ::raise(signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
    std::_Exit(128 + signal_number);
}

}  // namespace korvel::batch
