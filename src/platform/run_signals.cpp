#include "platform/run_signals.hpp"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "platform/ending_signal_hook.hpp"
#include "platform/terminal_restore.hpp"

namespace korvel::platform {
namespace {

constexpr int kIgnored[] = {SIGINT, SIGPIPE, SIGXFSZ};
constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// Faults: raised by the processor at an instruction, which runs again (and
// faults again) when the handler returns.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// Every other signal whose default action ends the process; the real-time
// signals are added at run time.
constexpr int kEndings[] = {SIGHUP,  SIGQUIT,   SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
                            SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
                            SIGSTKFLT,
#endif
                            SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,  SIGTRAP, SIGSYS};

// The arrays below hold 66 entries, so signal n uses entry n directly; take_over refuses higher
// numbers before they reach the arrays.
constexpr int kLargestSignal = 65;

struct sigaction g_previous[kLargestSignal + 1];
bool g_caught = false;
volatile sig_atomic_t g_ending = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_resized = 0;
int g_changes[2] = {-1, -1};  // a pipe: the handlers write, the poll reads

bool is_fault(int signal_number) {
    for (int fault : kFaults) {
        if (fault == signal_number) return true;
    }
    return false;
}

// The signals blocked while any handler of the run runs, and while the main
// flow holds them off.
void add_held(sigset_t& set, bool with_faults) {
    for (int n : kEndings) {
        if (with_faults || !is_fault(n)) sigaddset(&set, n);
    }
    for (int n = SIGRTMIN; n <= SIGRTMAX && n <= kLargestSignal; ++n) sigaddset(&set, n);
    for (int n : kStops) sigaddset(&set, n);
    sigaddset(&set, SIGWINCH);
}

// A full pipe drops the mark, which loses nothing: unread bytes already make the reading end
// readable, and the flags tell what changed.
void note_change() {
    const char mark = 1;
    if (g_changes[1] >= 0) {
        [[maybe_unused]] const ssize_t put = ::write(g_changes[1], &mark, 1);
    }
}

void set_action(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

void on_ending_signal(int signal_number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    if (g_ending == 0) {
        g_ending = 1;
        run_ending_signal_hook();
        put_back_terminal();
    }
    // A positive si_code means the kernel raised the fault, and the code counts on the instruction
    // raising it again. A SIGSEGV sent by kill has code 0 and would not come back by itself, so it
    // is raised below.
    if (is_fault(signal_number) && info != nullptr && info->si_code > 0) {
        // The faulting instruction runs again under the action found at
        // start (the default, or a sanitizer's report).
        ::sigaction(signal_number, &g_previous[signal_number], nullptr);
    } else {
        // Delivered when the handler returns and the signal is let through.
        set_action(signal_number, SIG_DFL);
        ::raise(signal_number);
    }
    errno = saved_errno;
}

void on_stop_signal(int signal_number);

void stop_action(struct sigaction& action) {
    action.sa_handler = &on_stop_signal;
    sigemptyset(&action.sa_mask);
    add_held(action.sa_mask, false);
    sigdelset(&action.sa_mask, SIGCONT);
    action.sa_flags = SA_RESTART;
}

void install_stop_handler(int signal_number) {
    struct sigaction action {};
    stop_action(action);
    ::sigaction(signal_number, &action, nullptr);
}

void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    put_back_terminal_for_stop();
    // Stops here, by the signal's own action, once it is let through.
    set_action(signal_number, SIG_DFL);
    ::raise(signal_number);
    // The raised signal waits, since it is blocked while its handler runs. Unblocking it alone
    // stops the process inside that call; the old mask returns before the handler is installed
    // again.
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal_number);
    sigset_t before;
    ::sigprocmask(SIG_UNBLOCK, &just, &before);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    // Going on: CONT has been handled by now.
    install_stop_handler(signal_number);
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    if (take_terminal_again()) {
        g_continued = 1;
        note_change();
    }
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    g_resized = 1;
    note_change();
    errno = saved_errno;
}

bool is_ignore(const struct sigaction& action) {
    return action.sa_handler == SIG_IGN && (action.sa_flags & SA_SIGINFO) == 0;
}

// Sets the signal's action in one call, keeping the one found at start; an
// action found to be "ignore" is put back at once (the signals are blocked
// meanwhile, and a signal ignored again is discarded).
void take_over(int signal_number, const struct sigaction& action) {
    if (signal_number > kLargestSignal) return;
    struct sigaction& found = g_previous[signal_number];
    if (::sigaction(signal_number, &action, &found) != 0) return;
    if (is_ignore(found) && !is_ignore(action)) ::sigaction(signal_number, &found, nullptr);
}

struct sigaction ending_action() {
    struct sigaction action {};
    action.sa_sigaction = &on_ending_signal;
    sigemptyset(&action.sa_mask);
    add_held(action.sa_mask, true);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    return action;
}

struct sigaction change_action(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    add_held(action.sa_mask, false);
    action.sa_flags = SA_RESTART;
    return action;
}

void open_change_pipe() {
    if (g_changes[0] >= 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    // Neither end may wait: a handler must not hang on a full pipe, and the draining read has to
    // return once the pipe is empty.
    for (int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    g_changes[0] = fds[0];
    g_changes[1] = fds[1];
}

}  // namespace

void catch_run_signals() {
    if (g_caught) return;
    open_change_pipe();
    g_ending = 0;
    g_continued = 0;
    g_resized = 0;
    // Held off while the actions change, so that none comes under an action
    // that is about to be put back.
    sigset_t all;
    sigemptyset(&all);
    add_held(all, false);
    sigaddset(&all, SIGCONT);
    for (int n : kIgnored) sigaddset(&all, n);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &all, &before);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int n : kIgnored) take_over(n, ignore);
    const struct sigaction ending = ending_action();
    for (int n : kEndings) take_over(n, ending);
    for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) take_over(n, ending);
    struct sigaction stop {};
    stop_action(stop);
    for (int n : kStops) take_over(n, stop);
    take_over(SIGCONT, change_action(&on_continue));
    take_over(SIGWINCH, change_action(&on_resize));
    g_caught = true;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The actions stay to the end of the process: once the terminal has been put
// back they have nothing left to restore, and each one then ends or stops the
// process as the signal's default would (INT, PIPE and XFSZ stay ignored).
void release_run_signals() {}

RunSignalsHeld::RunSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    add_held(held, false);
    sigaddset(&held, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

// Putting back the saved mask, instead of unblocking the set, lets one such scope stand inside
// another.
RunSignalsHeld::~RunSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

TerminalChanges take_terminal_changes() {
    // Held so that no handler sets a flag between its reading and its clearing, which would lose
    // that change.
    const RunSignalsHeld held;
    TerminalChanges changes;
    if (g_changes[0] >= 0) {
        char drained[64];
        // With 100 marks waiting, the reads give 64 and 36 bytes, then fail on the empty pipe and
        // end the loop.
        while (::read(g_changes[0], drained, sizeof drained) > 0) {
        }
    }
    changes.continued = g_continued != 0;
    g_continued = 0;
    changes.resized = g_resized != 0;
    g_resized = 0;
    return changes;
}

int terminal_changes_fd() { return g_changes[0]; }

}  // namespace korvel::platform
