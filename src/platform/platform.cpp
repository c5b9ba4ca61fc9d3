/*
 * Keeps one process-wide set of service pointers, filled from the host's services on first use;
 * install overwrites it and returns a copy of the old set.
 */
#include "platform/platform.hpp"

#include "platform/file_system.hpp"
#include "platform/streams.hpp"
#include "platform/terminal.hpp"

namespace korvel::platform {

Platform host() {
    return Platform{&host_streams(), &host_file_system(), &host_terminal()};
}

Platform& current() {
    static Platform in_use = host();
    return in_use;
}

Platform install(Platform replacement) {
    Platform previous = current();
    current() = replacement;
    return previous;
}

}  // namespace korvel::platform
