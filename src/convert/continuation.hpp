#pragma once
#include "strings/byte_string.hpp"
#include "strings/string_store.hpp"

namespace korvel::convert {

// The continuation mark "~" as the last character of a line that is not
// empty.
inline constexpr unsigned char kContinuationMark = '~';

// The test compares the line's last character (its right part of 1) with
// the one-byte string of the mark: two one-byte strings live together in
// the store while they are compared.
inline bool ends_in_continuation_mark(const strings::Str& line) {
    if (line.empty()) return false;
    strings::store_demand(2 * strings::string_cost(1));
    return line.at(line.length() - 1) == kContinuationMark;
}

}  // namespace korvel::convert
