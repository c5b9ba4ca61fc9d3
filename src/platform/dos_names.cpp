/*
 * Compares names letter by letter without regard to ASCII case, and matches a search pattern by
 * cutting pattern and entry in two and matching each pair on its own.
 */
#include "platform/dos_names.hpp"

namespace korvel::platform {
namespace {

bool matches_part(std::string_view pattern, std::string_view part) {
    std::size_t at = 0;
    for (const char p : pattern) {
        // The rest of this part of the pattern is not looked at: "A*B" matches "AXC".
        if (p == '*') return true;
        if (p == '?') {
            if (at < part.size()) ++at;
            continue;
        }
        if (at == part.size() || ascii_upper(part[at]) != ascii_upper(p)) return false;
        ++at;
    }
    return at == part.size();
}

struct Parts {
    std::string_view name;
    std::string_view extension;
};

Parts split(std::string_view name, std::size_t dot) {
    // Without a dot the extension is empty, so "*" matches "README" but not "README.TXT".
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    }
    return true;
}

bool matches_pattern(std::string_view pattern, std::string_view entry) {
    const Parts p = split(pattern, pattern.find('.'));
    // "A.B.TXT" is cut into "A.B" and "TXT", so "*.TXT" matches it.
    const Parts e = split(entry, entry.rfind('.'));
    return matches_part(p.name, e.name) && matches_part(p.extension, e.extension);
}

}  // namespace korvel::platform
