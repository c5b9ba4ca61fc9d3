/*
 * Writes bytes out with plain write calls, leaving errno as the interrupted code had it, and
 * blocks signals for the length of a scope.
 */
#include "platform/signal_safe_write.hpp"

#include <unistd.h>

#include <cerrno>

namespace korvel::platform {

void write_from_signal_handler(int handle, const void* bytes, std::size_t n) noexcept {
    const int saved_errno = errno;
    const auto* at = static_cast<const unsigned char*>(bytes);
    while (n > 0) {
        const ssize_t put = ::write(handle, at, n);
        // After a partial write, say 4 of 10 bytes, the next call offers the remaining 6.
        if (put > 0) {
            at += put;
            n -= static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // refused, or no room: nothing more can go
        }
    }
    errno = saved_errno;
}

SignalsHeld::SignalsHeld() noexcept {
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous_);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace korvel::platform
