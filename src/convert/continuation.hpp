#pragma once
#include "console/byte_string.hpp"

namespace korvel::convert {

// The continuation mark "~" as the last character of a line that is not
// empty.
inline constexpr unsigned char kContinuationMark = '~';

// The test compares the line's last character (right_part of 1) with the
// one-byte string of the mark; both are transient strings in the store.
bool ends_in_continuation_mark(const console::Str& line);

}  // namespace korvel::convert
