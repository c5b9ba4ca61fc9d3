#pragma once
// The byte-string operations. Positions count from 1; a search that finds
// nothing gives 0. Every string built is taken from the string store.

#include <cstring>
#include <utility>

#include "strings/byte_string.hpp"

namespace korvel::strings {

enum class Order { less, equal, greater };

int string_length(StrArg s);

// The first n bytes of s; n < 0 is error 5.
Str left_part(StrArg s, int n);

// The last n bytes of s; n < 0 is error 5.
Str right_part(StrArg s, int n);

// Position of the first p in s, or 0. An empty s gives 0, an empty p in a
// non-empty s gives 1.
int find_first(StrArg s, StrArg p);

// The string of one byte; a code outside 0..255 is error 5.
Str string_from_byte(int code);

// a followed by b; a result longer than 32,767 bytes is error 5, raised
// before anything is built.
inline Str concat(StrArg a, StrArg b);

// Unsigned bytes from the first on; a leading part is less than the whole.
Order compare_strings(StrArg a, StrArg b);

// v holds s. An intermediate is handed over without a copy; a variable or a
// fixed text is copied first. v's previous value is released after the new
// one is in place.
inline void assign_string(Str& v, StrArg s);

// The join and the assignment run once or twice for every line of a
// document, so they are kept where the compiler can see them.
inline Str concat(StrArg a, StrArg b) {
    const int total = a.length() + b.length();
    check_string_length(total);
    // Joined with the empty string, an intermediate has the bytes of the
    // result. The result still takes its room while the operands are live,
    // so the store must hold a second copy at the peak; the bytes are then
    // handed over instead of copied.
    if (b.length() == 0 && a.is_intermediate()) {
        store_demand(string_cost(total));
        return a.take();
    }
    if (a.length() == 0 && b.is_intermediate()) {
        store_demand(string_cost(total));
        return b.take();
    }
    Str result = Str::allocate(total);
    if (a.length() > 0) std::memcpy(result.bytes(), a.data(), static_cast<std::size_t>(a.length()));
    if (b.length() > 0) std::memcpy(result.bytes() + a.length(), b.data(), static_cast<std::size_t>(b.length()));
    a.consume();
    b.consume();
    return result;
}

// v = concat(v, tail), built in place: v grows in its own block instead of
// being copied into a new one. The demands, the errors and the order in
// which they are raised are those of the concat and the assignment: 5 when
// the result passes the limit, then 14 when the store cannot hold the
// result beside v and the tail.
inline void assign_joined(Str& v, StrArg tail) {
    const int total = v.length() + tail.length();
    check_string_length(total);
    store_demand(string_cost(total));
    v.append_accounted(tail.data(), tail.length());
    tail.consume();
}

// v = concat(v, left_part(s, n)), built in place. The left part is taken
// first (14 when even it finds no room), then the join is checked as concat
// checks it, with the left part live beside v and s.
inline void assign_joined_left(Str& v, const Str& s, int n) {
    if (n < 0) detail::store_refuse_length();  // 5, as left_part gives it
    const int count = n < s.length() ? n : s.length();
    const int left = string_cost(count);
    store_demand(left);
    const int total = v.length() + count;
    check_string_length(total);
    store_demand(left + string_cost(total));
    v.append_accounted(s.data(), count);
}

inline void assign_string(Str& v, StrArg s) {
    if (s.is_intermediate()) {
        v = s.take();
    } else if (s.length() == 0) {
        v.release();  // the empty string occupies nothing
    } else {
        Str copy = Str::from(s.view());
        v = std::move(copy);
    }
}

}  // namespace korvel::strings
