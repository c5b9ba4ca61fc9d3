// translate_symbols, and translate_into (the fast way's translation of a
// complete line into the output buffer), against the literal scan on any
// line and store state: the same bytes, the same error and the same store
// afterwards; translate_into refuses exactly where the scan runs out of
// string space, and otherwise gives the scan's bytes.
//
// Input: two bytes choose how much of the string store is free, the rest is
// the line (at most the string limit). With the first byte's top bit set the
// free room lies within 256 bytes either side of the least room the line
// needs; otherwise it is any amount from 0 up.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "strings/string_store.hpp"
#include "convert/translate_symbols.hpp"
#include "literal_scan.hpp"

using korvel::convert::TranslationOutcome;

namespace {

void print(const char* who, const TranslationOutcome& o) {
    std::fprintf(stderr, "%s: error %d, live %d -> %d, %zu bytes\n", who, o.error, o.live_before, o.live_after, o.line.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int choice = data[0] << 8 | data[1];
    std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);
    if (line.size() > static_cast<std::size_t>(korvel::strings::kStringLimit)) line = line.substr(0, korvel::strings::kStringLimit);

    int room = 0;
    if (choice & 0x8000) {
        const int least = korvel::convert::least_free_room(&korvel::convert::translate_symbols, line);
        room = least + 2 * ((choice & 0xFF) - 128);
        if (room < 0) return 0;
    } else {
        room = 2 * (choice & 0x7FFF);
    }

    const TranslationOutcome fast = korvel::convert::run_translation(&korvel::convert::translate_symbols, line, room);
    const TranslationOutcome scan = korvel::convert::run_translation(&korvel::convert::literal_scan, line, room);
    if (!(fast == scan)) {
        std::fprintf(stderr, "mismatch on a line of %zu bytes with free room %d\n", line.size(), room);
        print("translate_symbols", fast);
        print("literal scan", scan);
        std::abort();
    }

    std::vector<unsigned char> out(line.size() + 1);
    const long written = korvel::convert::translate_into(reinterpret_cast<const unsigned char*>(line.data()),
                                                         static_cast<int>(line.size()), out.data(),
                                                         out.data() + out.size(), room);
    const bool refused = written < 0;
    if (refused != (scan.error != 0) ||
        (!refused && std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(written)) != scan.line)) {
        std::fprintf(stderr, "translate_into gives %ld on a line of %zu bytes with free room %d\n", written, line.size(), room);
        print("literal scan", scan);
        std::abort();
    }
    return 0;
}
