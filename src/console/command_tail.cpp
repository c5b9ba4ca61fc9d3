/*
 * Copies the program's command tail into a new Str, trimmed at the front and in capitals.
 */
#include "console/command_tail.hpp"

#include <string>

#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::console {

using strings::Str;

Str command_tail() {
    const std::string raw = platform::streams().command_tail();
    std::size_t start = 0;
    while (start < raw.size() && raw[start] == ' ') ++start;
    // Starting from start gives a tail of blanks alone the length 0.
    std::size_t stop = start;
    while (stop < raw.size() && raw[stop] != '\r' && raw[stop] != '\0') ++stop;
    Str tail = Str::allocate(static_cast<int>(stop - start));
    for (std::size_t i = start; i < stop; ++i) {
        unsigned char byte = static_cast<unsigned char>(raw[i]);
        // Only ASCII letters change; bytes from 128 up pass as they are.
        if (byte >= 'a' && byte <= 'z') byte = static_cast<unsigned char>(byte - 'a' + 'A');
        tail.bytes()[i - start] = byte;
    }
    return tail;
}

}  // namespace korvel::console
