#include "convert/translate_symbols.hpp"

#include <algorithm>
#include <cstring>

#include "convert/byte_runs.hpp"
#include "convert/symbol_table.hpp"

namespace korvel::convert {

using detail::kPatternPeak;
using detail::replacement_peak;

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

long translate_into(const unsigned char* from, int n, unsigned char* to, const unsigned char* to_end, int room) {
    if (n == 0) return 0;
    if (kPatternPeak > room) return -1;
    const unsigned char* in = from;
    const unsigned char* const end = from + n;
    unsigned char* out = to;
    bool replaced = false;
    for (;;) {
        copy_to_escape_byte(in, end, out, to_end);
        if (in == end) return out - to;
        if (end - in >= kEscapeLength) {
            if (const std::uint8_t byte = symbol_byte(in + 1)) {
                // Only the first replacement can find the store too full
                // (each later one needs less).
                if (!replaced && replacement_peak(static_cast<int>(out - to) + 1, n) > room) return -1;
                replaced = true;
                *out++ = byte;
                in += kEscapeLength;
                continue;
            }
        }
        *out++ = *in++;  // an escape byte that begins no known escape
    }
}

}  // namespace korvel::convert
