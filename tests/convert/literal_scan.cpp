#include "literal_scan.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "strings/string_ops.hpp"
#include "strings/string_store.hpp"
#include "convert/symbol_table.hpp"
#include "errors/raise.hpp"

namespace korvel::convert {

using namespace strings;

// Every step is its own statement, so that the strings are built in the
// scan's order whatever order the compiler gives to function arguments.
void literal_scan(Str& line) {
    const int n = string_length(line);
    for (int i = 1; i <= n; ++i) {
        for (const SymbolRow& row : kSymbolTable) {
            Str escape_byte = string_from_byte(kEscapeByte);
            Str pattern = concat(std::move(escape_byte), row.code);
            const int p = find_first(line, std::move(pattern));
            if (p == i) {
                Str lead = left_part(line, i - 1);
                Str byte = string_from_byte(row.byte);
                Str head = concat(std::move(lead), std::move(byte));
                const int trail_length = string_length(line) - i - kCodeLength;
                Str trail = right_part(line, trail_length);
                Str replaced = concat(std::move(head), std::move(trail));
                assign_string(line, std::move(replaced));
            }
        }
    }
}

namespace {

// Strings that take up the store's room down to `free_room` bytes.
std::vector<Str> fill_store(int free_room) {
    std::vector<Str> filler;
    constexpr int kChunk = 32766;  // room string_cost(32766) = 32768
    while (store_free_room() - free_room >= string_cost(kChunk) + string_cost(2)) filler.push_back(Str::allocate(kChunk));
    const int rest = store_free_room() - free_room;
    if (rest >= string_cost(1)) {
        // One string of that room: rest - 2 bytes, or one fewer (an odd
        // length costs as much) where that would pass the string limit.
        filler.push_back(Str::allocate(std::min(rest - 2, kStringLimit)));
    } else if (rest > 0) {
        store_carve(rest);  // less than the least string's room
    }
    return filler;
}

}  // namespace

TranslationOutcome run_translation(Translation translate, std::string_view bytes, int free_room) {
    store_reset();
    TranslationOutcome outcome;
    {
        Str line = Str::from(bytes);
        const std::vector<Str> filler = fill_store(free_room);
        outcome.live_before = string_store().live;
        try {
            translate(line);
        } catch (const errors::RunError& e) {
            outcome.error = e.number;
        }
        outcome.line.assign(line.view());
        outcome.live_after = string_store().live;
    }
    store_reset();
    return outcome;
}

int least_free_room(Translation translate, std::string_view bytes) {
    store_reset();
    const int most = kStoreSize - string_cost(static_cast<int>(bytes.size()));
    if (run_translation(translate, bytes, most).error != 0) return most + 2;
    int fails = -2;  // free room at which it runs out, or -2
    int works = most;
    while (works - fails > 2) {
        const int mid = (fails + works) / 2 / 2 * 2;
        (run_translation(translate, bytes, mid).error == 0 ? works : fails) = mid;
    }
    return works;
}

}  // namespace korvel::convert
