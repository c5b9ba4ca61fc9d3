#include "platform/streams.hpp"

#include "platform/run_signals.hpp"

#include <cerrno>
#include <unistd.h>

namespace korvel::platform {
namespace {

int g_argc = 0;
char** g_argv = nullptr;

// The system passes at most this many bytes of tail before its carriage return.
constexpr std::size_t kLongestTail = 126;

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

    bool is_console(int handle) override { return ::isatty(handle) == 1; }

    long read(int handle, void* buffer, std::size_t n) override {
        for (;;) {
            ssize_t got = ::read(handle, buffer, n);
            if (got >= 0) return static_cast<long>(got);
            if (errno != EINTR) return -errno;
        }
    }

    long write(int handle, const void* buffer, std::size_t n) override {
        for (;;) {
            ssize_t put = ::write(handle, buffer, n);
            if (put >= 0) return static_cast<long>(put);
            if (errno != EINTR) return -errno;
        }
    }

    void begin_run() override { catch_run_signals(); }

    void end_run() override { release_run_signals(); }
};

}  // namespace

void set_arguments(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
}

Streams& host_streams() {
    static HostStreams streams;
    return streams;
}

}  // namespace korvel::platform
