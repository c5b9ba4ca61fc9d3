#pragma once
// How DOS compares names: the letters a to z are the same as A to Z, and a
// search pattern is matched on the name part and the extension separately.

#include <string_view>

namespace korvel::platform {

inline constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal, the letters a to z taken as A to Z.
bool same_name(std::string_view a, std::string_view b);

// Whether a directory entry matches a search pattern ("DOC5.MTH", "*.MTH",
// "A?.*"). The pattern's part before its "." is matched with the entry's
// part before its last "."; the extensions likewise. In each part "?" stands
// for any one character or for nothing at the end of the part, "*" for the
// rest of the part; every other character must be equal (as same_name
// compares).
bool matches_pattern(std::string_view pattern, std::string_view entry);

}  // namespace korvel::platform
