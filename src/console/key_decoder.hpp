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

// Where a sequence's bytes before its final byte have got to: parameter
// bytes (0x30..0x3F) come first, then intermediate bytes (0x20..0x2F).
enum class SequencePart { start, parameters, intermediates };

struct DecodedKey {
    Decoding status = Decoding::more;
    Key key;
    std::size_t used = 0;
    SequencePart part = SequencePart::start;  // long_sequence: where it has got to
};

// Decodes the first key of `bytes` (not empty). `complete` says that no more
// bytes follow soon, so a sequence cut short is decoded as it stands: a lone
// ESC is the Esc key.
// A sequence longer than any key's is decoded alike whether its bytes come
// one at a time or together: passed over to its final byte, as one bell.
DecodedKey decode_key(std::string_view bytes, bool complete);

// The next byte of a sequence after ESC [: part of it (`part` moves on), its
// final byte, or a byte that cuts it short (the next key's). The rest of a
// long sequence is passed over with it, `part` starting as decode_key left
// it.
enum class LongSequence { goes_on, ends, cut_short };
LongSequence long_sequence_byte(unsigned char byte, SequencePart& part);

}  // namespace korvel::console
