#pragma once
// Keys from the bytes a terminal sends: control bytes, UTF-8 characters and
// the xterm/VT escape sequences of the named keys.

#include <cstddef>
#include <string_view>

#include "console/keys.hpp"

namespace korvel::console {

enum class Decoding {
    key,   // `key` is the key of the first `used` bytes
    more,  // the bytes begin a longer sequence: wait for more
    skip,  // the first `used` bytes are no key (a late cursor report, paste marks)
};

struct DecodedKey {
    Decoding status = Decoding::more;
    Key key;
    std::size_t used = 0;
};

// Decodes the first key of `bytes` (not empty). `complete` says that no more
// bytes follow soon, so a sequence cut short is decoded as it stands: a lone
// ESC is the Esc key.
DecodedKey decode_key(std::string_view bytes, bool complete);

}  // namespace korvel::console
