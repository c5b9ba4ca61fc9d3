/*
 * Cuts, searches, builds and compares byte strings. An operation checks its numbers first, reads
 * its StrArg operands and calls consume on them once nothing more is read from them. Where a part
 * is cut, build_copy makes the result before that consume, because the copy reads the operand's
 * bytes.
 */
#include "strings/string_ops.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"

namespace korvel::strings {
namespace {

// The result of an operation is built while its operands are still live;
// they are released right after.
Str build_copy(StrArg& s, int from, int count) {
    Str result = Str::from(s.view().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
    s.consume();
    return result;
}

}  // namespace

int string_length(StrArg s) {
    const int n = s.length();
    s.consume();
    return n;
}

Str left_part(StrArg s, int n) {
    if (n < 0) errors::raise_error(errors::kIllegalFunctionCall);
    return build_copy(s, 0, std::min(n, s.length()));
}

Str right_part(StrArg s, int n) {
    if (n < 0) errors::raise_error(errors::kIllegalFunctionCall);
    const int count = std::min(n, s.length());
    // With 5 bytes and n = 2 the copy starts at 3; an n past the length is cut to it and starts at
    // 0.
    return build_copy(s, s.length() - count, count);
}

int find_first(StrArg s, StrArg p) {
    int position = 0;
    // An empty s is caught first: a search for an empty p in it would report a match at position
    // 1.
    if (s.length() > 0) {
        if (p.length() == 0) {
            position = 1;
        } else {
            const std::size_t at = s.view().find(p.view());
            if (at != std::string_view::npos) position = static_cast<int>(at) + 1;
        }
    }
    s.consume();
    p.consume();
    return position;
}

Str string_from_byte(int code) {
    if (code < 0 || code > 255) errors::raise_error(errors::kIllegalFunctionCall);
    Str result = Str::allocate(1);
    result.bytes()[0] = static_cast<unsigned char>(code);
    return result;
}

Order compare_strings(StrArg a, StrArg b) {
    const std::size_t common = static_cast<std::size_t>(std::min(a.length(), b.length()));
    int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    // A shared prefix leaves the length to decide: ABC against AB compares 2 bytes as equal, then
    // gives 1, greater.
    if (c == 0) c = (a.length() > b.length()) - (a.length() < b.length());
    a.consume();
    b.consume();
    return c < 0 ? Order::less : c > 0 ? Order::greater : Order::equal;
}

}  // namespace korvel::strings
