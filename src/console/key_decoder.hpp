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
    // The bytes begin a sequence longer than any key's, not ended yet: the
    // first `used` bytes are passed over, and so is the rest of the sequence
    // as it comes (long_sequence_byte); the whole sequence is one bell.
    long_sequence,
};

struct DecodedKey {
    Decoding status = Decoding::more;
    Key key;
    std::size_t used = 0;
};

// Decodes the first key of `bytes` (not empty). `complete` says that no more
// bytes follow soon, so a sequence cut short is decoded as it stands: a lone
// ESC is the Esc key.
// A sequence longer than any key's is decoded alike whether its bytes come
// one at a time or together: passed over to its final byte, as one bell.
DecodedKey decode_key(std::string_view bytes, bool complete);

// A byte that comes while the rest of a long sequence is passed over: part
// of it, its final byte, or a byte that cuts it short (the next key's).
enum class LongSequence { goes_on, ends, cut_short };
LongSequence long_sequence_byte(unsigned char byte);

}  // namespace korvel::console
