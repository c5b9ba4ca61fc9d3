#include "convert/translate_symbols.hpp"

#include <algorithm>
#include <cstring>

#include "strings/string_store.hpp"
#include "convert/symbol_table.hpp"

namespace korvel::convert {
namespace {

using strings::string_cost;

// The store room, beyond the live strings, that the scan holds at its peak.
//
// Forming a pattern: the one-byte string of the escape byte, and the pattern
// built from it and the code while it is still live. The line is longest at
// the first position, so the first pattern is the largest demand of all.
constexpr int kPatternPeak = string_cost(1) + string_cost(kEscapeLength);

// Replacing the escape at 1-based position `at` of a line of `length` bytes:
// the leading part (at - 1 bytes) and the byte's string are live while they
// are joined into the head (at bytes); the head stays live while the
// trailing part is taken and while both are joined into the new line. (An
// empty part joined to a string builds nothing, but where a part is empty
// the other term, or the first pattern, is at least as large.)
constexpr int replacement_peak(int at, int length) {
    const int trail = length - at - kCodeLength;
    const int head = string_cost(at - 1) + string_cost(1) + string_cost(at);
    const int joined = string_cost(at) + string_cost(trail) + string_cost(length - kCodeLength);
    return std::max(head, joined);
}

}  // namespace

void translate_symbols(strings::Str& line) {
    const int original = line.length();
    if (original == 0) return;
    strings::store_demand(kPatternPeak);

    unsigned char* const bytes = line.bytes();
    // bytes[0, kept) is translated; bytes[pending, original) is still as it
    // came, and the line the scan would hold now is the two joined.
    int kept = 0;
    int pending = 0;
    int search = 0;
    const int last_start = original - kEscapeLength;  // last index where an escape fits
    while (search <= last_start) {
        const void* found = std::memchr(bytes + search, kEscapeByte, static_cast<std::size_t>(last_start - search + 1));
        if (found == nullptr) break;
        const int escape = static_cast<int>(static_cast<const unsigned char*>(found) - bytes);
        const std::uint8_t byte = symbol_byte(bytes + escape + 1);
        if (byte == 0) {
            search = escape + 1;
            continue;
        }
        // Each replacement needs at least 5 bytes less than the one before
        // while the shorter line gives back 4, so only the first can find
        // the store too full; each is checked in its turn all the same.
        const int at = kept + (escape - pending) + 1;
        const int length = kept + (original - pending);
        try {
            strings::store_demand(replacement_peak(at, length));
        } catch (...) {
            // The line keeps the replacements made so far.
            std::memmove(bytes + kept, bytes + pending, static_cast<std::size_t>(original - pending));
            line.cut_to(length);
            throw;
        }
        if (kept != pending) std::memmove(bytes + kept, bytes + pending, static_cast<std::size_t>(escape - pending));
        kept += escape - pending;
        bytes[kept++] = byte;
        pending = escape + kEscapeLength;
        search = pending;
    }
    if (kept == pending) return;  // nothing replaced
    std::memmove(bytes + kept, bytes + pending, static_cast<std::size_t>(original - pending));
    line.cut_to(kept + (original - pending));
}

}  // namespace korvel::convert
