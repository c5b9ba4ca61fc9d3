#include "convert/continuation.hpp"

#include "console/string_store.hpp"

namespace korvel::convert {

bool ends_in_continuation_mark(const console::Str& line) {
    if (line.empty()) return false;
    // right_part(line, 1) and string_from_byte(126) are live together while
    // they are compared: two one-byte strings.
    console::store_demand(2 * console::string_cost(1));
    return line.at(line.length() - 1) == kContinuationMark;
}

}  // namespace korvel::convert
