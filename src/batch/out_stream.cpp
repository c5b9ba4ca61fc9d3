/*
 * Repeats write on what is left, since one call may take only part of the text; an interrupted
 * call is simply tried again.
 */
#include "batch/out_stream.hpp"

#include <cerrno>
#include <unistd.h>

namespace korvel::batch {

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace korvel::batch
