#include "platform/streams.hpp"

#include "platform/run_signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace korvel::platform {
namespace {

int g_argc = 0;
char** g_argv = nullptr;

// The system passes at most this many bytes of tail before its carriage return.
constexpr std::size_t kLongestTail = 126;

// Standard output gathered during a run with both sides redirected (no one
// reads the screen while korvel waits, so nothing is held from a reader).
// The count is stored after the bytes, so a signal handler that writes them
// out sees only whole ones; the main flow writes them out with every signal
// held, so the handler never writes them a second time.
constexpr std::size_t kGatheredSize = 4096;
char g_gathered[kGatheredSize];
std::atomic<std::size_t> g_gathered_count{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);
bool g_gathering = false;

void write_fully(const char* bytes, std::size_t n) noexcept {
    while (n > 0) {
        const ssize_t put = ::write(kStdout, bytes, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;  // refused: passed over
        bytes += put;
        n -= static_cast<std::size_t>(put);
    }
}

void flush_gathered() {
    if (g_gathered_count.load() == 0) return;
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    const int saved_errno = errno;
    write_fully(g_gathered, g_gathered_count.load());
    g_gathered_count.store(0);
    errno = saved_errno;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void gather(const void* buffer, std::size_t n) {
    const char* bytes = static_cast<const char*>(buffer);
    while (n > 0) {
        std::size_t count = g_gathered_count.load();
        if (count == kGatheredSize) {
            flush_gathered();
            count = 0;
        }
        const std::size_t part = n < kGatheredSize - count ? n : kGatheredSize - count;
        std::memcpy(g_gathered + count, bytes, part);
        g_gathered_count.store(count + part);
        bytes += part;
        n -= part;
    }
}

class HostStreams final : public Streams {
public:
    unsigned version() override { return 500; }

    std::string command_tail() override {
        // Rebuilt as the system would have passed it: one blank, then the
        // arguments joined by single blanks.
        std::string tail;
        if (g_argc > 1) {
            for (int i = 1; i < g_argc; ++i) {
                tail += ' ';
                tail += g_argv[i];
            }
        }
        if (tail.size() > kLongestTail) tail.resize(kLongestTail);
        return tail;
    }

    // Asked once for each handle: the sides of a run are decided at its start.
    bool is_console(int handle) override {
        if (handle != kStdin && handle != kStdout) return ::isatty(handle) == 1;
        int& known = console_[handle];
        if (known < 0) known = ::isatty(handle) == 1 ? 1 : 0;
        return known == 1;
    }

    long read(int handle, void* buffer, std::size_t n) override {
        flush_gathered();
        for (;;) {
            ssize_t got = ::read(handle, buffer, n);
            if (got >= 0) return static_cast<long>(got);
            if (errno != EINTR) return -errno;
        }
    }

    long write(int handle, const void* buffer, std::size_t n) override {
        if (g_gathering && handle == kStdout) {
            gather(buffer, n);
            return static_cast<long>(n);
        }
        flush_gathered();
        for (;;) {
            ssize_t put = ::write(handle, buffer, n);
            if (put >= 0) return static_cast<long>(put);
            if (errno != EINTR) return -errno;
        }
    }

    void begin_run() override {
        catch_run_signals();
        g_gathering = !is_console(kStdin) && !is_console(kStdout);
    }

    void end_run() override {
        flush_gathered();
        g_gathering = false;
        release_run_signals();
    }

private:
    int console_[2] = {-1, -1};  // per handle: unknown, no, yes
};

}  // namespace

void set_arguments(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
}

void write_out_gathered_output() noexcept {
    const std::size_t count = g_gathered_count.exchange(0);
    write_fully(g_gathered, count);
}

Streams& host_streams() {
    static HostStreams streams;
    return streams;
}

}  // namespace korvel::platform
