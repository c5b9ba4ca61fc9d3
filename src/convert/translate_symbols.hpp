#pragma once
// Symbol translation: every escape of a code of the symbol table in a line
// becomes the one byte of its row; every other byte stays as it was.

#include <algorithm>

#include "strings/byte_string.hpp"
#include "strings/string_store.hpp"
#include "convert/symbol_table.hpp"

namespace korvel::convert {

// Translates the converter's pending line in place, in one pass over it.
//
// The store sees what the converter's original character-by-character scan
// asked of it: that scan forms a pattern string at every position of a
// non-empty line and builds each replaced line from its leading part joined
// with the byte and its trailing part while the old line is live. Error 14
// "Out of string space" is raised at exactly the inputs and store states at
// which that scan would run out of room, with the line then holding the
// replacements made before the one that found no room.
void translate_symbols(strings::Str& line);

// Copies a complete pending line of n bytes from `from` to `to`, translated
// as translate_symbols would leave it, in the same one pass. The store's
// demands of that scan are checked against `room`, the free room while the
// line is live: -1 when one of them does not fit (nothing else is done, and
// what reached `to` means nothing), else the bytes written (at most n). Bytes
// up to `to_end` (at least n of them) may be written.
long translate_into(const unsigned char* from, int n, unsigned char* to, const unsigned char* to_end, int room);

namespace detail {

using strings::string_cost;

// The store room, beyond the live strings, that the scan holds at its peak.
//
// Forming a pattern: the one-byte string of the escape byte, and the pattern
// built from it and the code while it is still live. The line is longest at
// the first position, so the first pattern is the largest demand of all.
inline constexpr int kPatternPeak = string_cost(1) + string_cost(kEscapeLength);

// Replacing the escape at 1-based position `at` of a line of `length` bytes:
// the leading part (at - 1 bytes) and the byte's string are live while they
// are joined into the head (at bytes); the head stays live while the
// trailing part is taken and while both are joined into the new line. (An
// empty part occupies nothing, but a join with it still builds its result
// beside the other operand.)
//
// Each later replacement of a line needs less than the first: the line is 4
// bytes shorter and the trailing part at least 5, so the joined term falls
// by more than the head can grow (the head is never larger than the joined
// term, since the escape lies inside the line).
constexpr int replacement_peak(int at, int length) {
    const int trail = length - at - kCodeLength;
    const int head = string_cost(at - 1) + string_cost(1) + string_cost(at);
    const int joined = string_cost(at) + string_cost(trail) + string_cost(length - kCodeLength);
    return std::max(head, joined);
}

}  // namespace detail

}  // namespace korvel::convert
