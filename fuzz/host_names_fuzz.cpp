// The host's names: same_name and matches_pattern against their rules told
// literally; the mapping of host names onto full path names and back, exact
// for every byte; and locate_host_entry in a small directory tree, whose
// answer is a held directory and an entry that is there and equal to the
// name but for the case of its letters (or no entry of that name at all),
// and for a name that ends in a separator the directory itself.
//
// Input: one byte choosing where the rest is cut in two (pattern and entry,
// or two names), then the bytes.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/dos_names.hpp"
#include "platform/host_paths.hpp"

namespace {

using std::string_view;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_by_the_rule(string_view a, string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// "?" is any one character, or nothing at the end of the part; "*" the rest.
bool part_by_the_rule(string_view pattern, string_view part) {
    if (pattern.empty()) return part.empty();
    if (pattern[0] == '*') return true;
    if (pattern[0] == '?') return part_by_the_rule(pattern.substr(1), part.empty() ? part : part.substr(1));
    return !part.empty() && upper(pattern[0]) == upper(part[0]) && part_by_the_rule(pattern.substr(1), part.substr(1));
}

bool pattern_by_the_rule(string_view pattern, string_view entry) {
    const std::size_t p = pattern.find('.');
    const std::size_t e = entry.rfind('.');
    const string_view p_name = pattern.substr(0, p), e_name = entry.substr(0, e);
    const string_view p_ext = p == string_view::npos ? string_view{} : pattern.substr(p + 1);
    const string_view e_ext = e == string_view::npos ? string_view{} : entry.substr(e + 1);
    return part_by_the_rule(p_name, e_name) && part_by_the_rule(p_ext, e_ext);
}

// A tree of a few entries whose names differ by case and hold "\" and "|",
// and one large directory.
const std::string& tree() {
    static const std::string root = [] {
        char pattern[] = "/tmp/korvel-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) fail("mkdtemp");
        const std::string r = pattern;
        for (const char* dir : {"/Sub", "/sub", "/a\\b", "/p|5Cq", "/Sub/Deep"}) ::mkdir((r + dir).c_str(), 0755);
        for (const char* file : {"/Doc.Mth", "/DOC5.MTH", "/a\\b/x", "/Sub/Deep/Leaf.txt", "/sub/low"}) {
            std::ofstream(r + file) << "x";
        }
        ::symlink("Sub", (r + "/link").c_str());
        // A directory large enough that case variants are looked up one by
        // one instead of listing it.
        ::mkdir((r + "/Big").c_str(), 0755);
        for (int i = 0; i < 1500; ++i) std::ofstream(r + "/Big/filler-" + std::to_string(i));
        for (const char* file : {"/Big/Doc.Mth", "/Big/doc.MTH", "/Big/A5.mth"}) std::ofstream(r + file) << "x";
        return r;
    }();
    return root;
}

std::string without_repeated_slashes(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

// The path of a held directory, as the host names it.
std::string held_path(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target);
    if (n < 0) fail("a held directory that is not open");
    return std::string(target, static_cast<std::size_t>(n));
}

void check_resolution(string_view name) {
    using namespace korvel::platform;
    const std::string full = "C:" + dos_path_text(tree()) + "\\" + std::string(name);
    HostEntry entry = locate_host_entry(full);
    if (entry.error != 0) return;
    struct stat st {};
    if (::fstat(entry.directory, &st) != 0 || !S_ISDIR(st.st_mode)) fail("a held directory that is none");
    const std::string plain = plain_host_path(full);
    const bool ends_in_separator = plain.back() == '/';
    if (ends_in_separator && entry.name != ".") fail("a name that ends in a separator is not its directory");
    if (!ends_in_separator) {
        const std::string written = entry.name;
        if (::fstatat(entry.directory, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (match_case_variant(entry) && ::fstatat(entry.directory, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                fail("a case variant that is not there");
            }
        }
        if (!same_by_the_rule(written, entry.name)) fail("resolved to an entry of another name");
    }
    // The directory is the one the name leads to, but for the case of its
    // letters (where no link or dot component is on the way).
    std::string lower = plain;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("/.") != std::string::npos || lower.find("link") != std::string::npos) return;
    const std::string directory = ends_in_separator ? plain : plain.substr(0, plain.find_last_of('/'));
    if (!same_by_the_rule(without_repeated_slashes(held_path(entry.directory) + "/"),
                          without_repeated_slashes(directory + "/"))) {
        fail("resolved through another directory");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 512) return 0;
    const string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
    const string_view a = bytes.substr(0, cut), b = bytes.substr(cut);

    if (korvel::platform::same_name(a, b) != same_by_the_rule(a, b)) fail("same_name differs from its rule");
    if (korvel::platform::matches_pattern(a, b) != pattern_by_the_rule(a, b)) fail("matches_pattern differs from its rule");

    // Any host path (no NUL in it) comes back byte for byte.
    std::string host(bytes);
    std::erase(host, '\0');
    const std::string text = korvel::platform::dos_path_text(host);
    if (korvel::platform::plain_host_path("C:\\" + text) != "/" + host) fail("a host name did not map back");
    if (text.find('/') != std::string::npos) fail("a \"/\" left in a full path name");

    std::string name(bytes);
    std::erase(name, '\0');
    check_resolution(name);
    korvel::platform::release_held_directories();
    return 0;
}
