#pragma once
// The converter's original symbol scan, step for step on the string
// operations: for every position of the line as it was at the start, and for
// every row of the symbol table in order, it forms the row's escape, searches
// the whole current line for it, and rebuilds the line around the row's byte
// when the first occurrence stands at that position. Its time grows with the
// square of the line; translate_symbols is held against it, result and store
// behaviour alike.

#include <string>
#include <string_view>

#include "strings/byte_string.hpp"

namespace korvel::convert {

void literal_scan(strings::Str& line);

// What one translation of a line did: the line afterwards, the number of the
// error it raised (0 when none) and the store's live total before and after
// it, the line and the strings that filled the store being live.
struct TranslationOutcome {
    std::string line;
    int error = 0;
    int live_before = 0;
    int live_after = 0;
    bool operator==(const TranslationOutcome&) const = default;
};

using Translation = void (*)(strings::Str&);

// Places a line of the given bytes in an empty store, fills the store with
// other strings until `free_room` bytes are left (or leaves it as it is when
// fewer are), runs `translate` on the line and records what it did. The store
// is empty again afterwards. `free_room` is even: every string's room is.
TranslationOutcome run_translation(Translation translate, std::string_view bytes, int free_room);

// The least free room with which `translate` translates the line without
// running out of string space.
int least_free_room(Translation translate, std::string_view bytes);

}  // namespace korvel::convert
