// full_path_name and device_word on any name: device_word as its rule says;
// full_path_name raises nothing but 64 and 68 (68 exactly for a drive other
// than C:), and what it gives is in the normal form, which it gives back
// unchanged; and it agrees with a literal model of the full path name,
// built component by component (the current directory, ".", "..", the
// 8 + 3 cut, the refused characters, the length), on every name: the same
// refusal, or the same path and pattern mark.
//
// Input: one byte choosing the current directory, then the name.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "files/file_names.hpp"
#include "support/fuzz_host.hpp"

namespace {

using korvel::files::FullPathName;

[[noreturn]] void fail(const char* what, std::string_view name, const std::string& path = "") {
    std::fprintf(stderr, "%s: name of %zu bytes, path '%s'\n", what, name.size(), path.c_str());
    std::abort();
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool device_word_by_the_rule(std::string_view name) {
    if (name.size() < 5 || name[4] != ':') return false;
    std::string word;
    for (int i = 0; i < 4; ++i) word += upper(name[static_cast<std::size_t>(i)]);
    for (const char* w : {"KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"}) {
        if (word == w) return true;
    }
    return false;
}

bool refused(unsigned char c) { return c < 32 || std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos; }

// Every component after "C:" is empty or a name part of 1 to 8 characters
// with an extension of up to 3 after one ".", no refused character and no
// small letter.
bool normal_form(const std::string& path) {
    if (path.size() < 3 || path.compare(0, 2, "C:") != 0) return false;
    if (path[2] != '\\' && path[2] != '/') return false;
    if (path.size() > korvel::files::kLongestFullPath) return false;
    std::size_t at = 3;
    while (at <= path.size()) {
        std::size_t end = path.find_first_of("\\/", at);
        if (end == std::string::npos) end = path.size();
        const std::string_view component(path.data() + at, end - at);
        at = end + 1;
        if (component.empty()) continue;
        const std::size_t dot = component.find('.');
        const std::size_t name_part = dot == std::string_view::npos ? component.size() : dot;
        if (name_part == 0 || name_part > 8) return false;
        if (dot != std::string_view::npos) {
            const std::string_view extension = component.substr(dot + 1);
            if (extension.size() > 3 || extension.find('.') != std::string_view::npos) return false;
        }
        for (const char c : component) {
            if (refused(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'z')) return false;
        }
    }
    return true;
}

// --- The full path name told literally -----------------------------------

struct Modelled {
    int error = 0;  // 0, 64 or 68
    std::string path;
    bool pattern = false;
};

struct Part {
    std::string text;
    char separator;  // written after the text
};

// One component of the name as it goes into the path: its text, or the
// refusal; `dots` is 1 or 2 for "." and "..", 0 otherwise.
bool component_text(const std::string& c, std::string& text, int& dots) {
    dots = 0;
    if (!c.empty() && c.find_first_not_of('.') == std::string::npos) {
        if (c.size() > 2) return false;
        dots = static_cast<int>(c.size());
        return true;
    }
    if (!c.empty() && c[0] == '.') return false;
    const std::size_t dot = c.find('.');
    std::string name_part = c.substr(0, dot);
    std::string extension;
    if (name_part.size() > 8) {
        if (dot != std::string::npos) return false;  // the "." put in front of the ninth makes this a second
        extension = name_part.substr(8);
        name_part.resize(8);
        text = name_part + "." + extension.substr(0, 3);
        return true;
    }
    if (dot == std::string::npos) {
        text = name_part;
        return true;
    }
    extension = c.substr(dot + 1);
    if (extension.find('.') != std::string::npos) return false;
    text = name_part + "." + extension.substr(0, 3);
    return true;
}

Modelled full_path_by_the_rules(std::string_view name, const std::string& directory) {
    Modelled m;
    std::size_t at = 0;
    if (name.size() >= 2 && name[1] == ':') {
        if (upper(name[0]) != 'C') {
            m.error = 68;
            return m;
        }
        at = 2;
    }
    std::string root = "C:";
    std::vector<Part> parts;
    if (at < name.size() && (name[at] == '\\' || name[at] == '/')) {
        root += name[at++];
    } else {
        root += '\\';
        std::size_t from = 0;
        while (from < directory.size()) {
            std::size_t end = directory.find_first_of("\\/", from);
            if (end == std::string::npos) end = directory.size();
            parts.push_back({directory.substr(from, end - from), end < directory.size() ? directory[end] : '\\'});
            from = end + 1;
        }
    }
    std::string rest(name.substr(at));
    rest = rest.substr(0, rest.find('\0'));
    for (const char c : rest) {
        if (refused(static_cast<unsigned char>(c))) {
            m.error = 64;
            return m;
        }
    }
    for (char& c : rest) c = upper(c);
    const auto length = [&] {
        std::size_t n = root.size();
        for (const Part& p : parts) n += p.text.size() + (p.separator != 0 ? 1 : 0);
        return n;
    };
    std::size_t from = 0;
    for (;;) {
        std::size_t end = rest.find_first_of("\\/", from);
        const bool last = end == std::string::npos;
        if (last) end = rest.size();
        const std::string component = rest.substr(from, end - from);
        std::string text;
        int dots = 0;
        if (!component_text(component, text, dots)) {
            m.error = 64;
            return m;
        }
        if (dots > 0) {
            // The dots stand in the path until the component ends.
            if (length() + static_cast<std::size_t>(dots) > korvel::files::kLongestFullPath) {
                m.error = 64;
                return m;
            }
            if (dots == 2) {
                if (parts.empty()) {
                    m.error = 64;
                    return m;
                }
                parts.pop_back();
            }
        } else {
            if (text.find_first_of("*?") != std::string::npos) m.pattern = true;
            parts.push_back({text, last ? '\0' : rest[end]});
            if (length() > korvel::files::kLongestFullPath) {
                m.error = 64;
                return m;
            }
        }
        if (last) break;
        from = end + 1;
    }
    m.path = root;
    for (const Part& p : parts) {
        m.path += p.text;
        if (p.separator != 0) m.path += p.separator;
    }
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    korvel::fuzzing::FakeHost host;
    const char* const directories[] = {"", "WORK\\DOCS", "A/B.C\\D"};
    host.files.directory = directories[data[0] % 3];
    const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);

    if ((korvel::files::device_word(name) != korvel::files::DeviceWord::none) != device_word_by_the_rule(name)) {
        fail("device_word differs from its rule", name);
    }

    const bool other_drive = name.size() >= 2 && name[1] == ':' && upper(name[0]) != 'C';
    const Modelled model = full_path_by_the_rules(name, host.files.directory);
    FullPathName full;
    try {
        full = korvel::files::full_path_name(name);
    } catch (const korvel::errors::RunError& error) {
        if (error.number != model.error) fail("full_path_name refuses otherwise than the model", name, model.path);
        if (error.number == korvel::errors::kDeviceUnavailable && other_drive) return 0;
        if (error.number == korvel::errors::kBadFileName && !other_drive) return 0;
        fail("full_path_name raised an error it does not raise", name);
    }
    if (other_drive) fail("a drive that does not exist was taken", name, full.path);
    if (model.error != 0) fail("full_path_name takes a name the model refuses", name, full.path);
    if (model.path != full.path || model.pattern != full.pattern) fail("full_path_name differs from the model", name, full.path);
    if (!normal_form(full.path)) fail("not in the normal form", name, full.path);
    // The mark is set by the character, even where a ".." later takes its
    // component away (an extension character dropped sets none).
    const std::string_view read = name.substr(0, name.find('\0'));
    if (full.pattern && read.find_first_of("*?") == std::string_view::npos) fail("pattern mark", name, full.path);
    if (!full.pattern && full.path.find_first_of("*?") != std::string::npos) fail("pattern without its mark", name, full.path);
    try {
        const FullPathName again = korvel::files::full_path_name(full.path);
        const bool pattern_left = full.path.find_first_of("*?") != std::string::npos;
        if (again.path != full.path || again.pattern != pattern_left) fail("normal form changed", name, full.path);
    } catch (const korvel::errors::RunError&) {
        fail("the normal form was refused", name, full.path);
    }
    return 0;
}
