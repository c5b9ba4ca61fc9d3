#pragma once
// The command tail's rules told literally, for the targets that check
// against them: leading blanks skipped, the bytes up to the first CR or
// NUL, a to z raised to capitals.

#include <string>

namespace korvel::fuzzing {

inline std::string tail_by_the_rules(const std::string& given) {
    std::size_t at = 0;
    while (at < given.size() && given[at] == ' ') ++at;
    std::string tail;
    for (; at < given.size() && given[at] != '\r' && given[at] != '\0'; ++at) {
        const char c = given[at];
        tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return tail;
}

}  // namespace korvel::fuzzing
