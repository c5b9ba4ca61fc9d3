/*
 * Turns full path names into host paths and host names back into path text. resolve_host_path
 * first lets plain_host_path do the purely textual part, then tries the result as it stands, and
 * only when that is not found walks it from the root, asking case_match for each component without
 * an exact entry. Failures come back as errno values in HostPath, with the path reached so far.
 * The only state is local to each call, but the answer reflects the file system at the moment of
 * the lookups.
 */
#include "platform/host_paths.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_names.hpp"
#include "platform/file_system.hpp"

namespace korvel::platform {
namespace {

constexpr char kEscape = '|';
constexpr char kHexDigits[] = "0123456789ABCDEF";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Uses lstat, so a symbolic link counts as an entry even when its target is gone. `error` is
// written only on failure.
bool exists(const std::string& path, int& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return true;
    error = errno;
    return false;
}

// Finds the entry of `directory` equal to `component` but for the case of
// its letters, the first in byte order ("" when there is none); 0, or the
// errno of a directory that could not be listed. A directory that may be
// searched but not listed has no entries to offer: the name stands as it is.
int case_match(const std::string& directory, std::string_view component, std::string& best) {
    best.clear();
    DIR* dir = ::opendir(directory.empty() ? "/" : directory.c_str());
    if (dir == nullptr) return errno == EACCES ? 0 : errno;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const std::string_view name(entry->d_name);
        if (same_name(name, component) && (best.empty() || name < best)) best = name;
    }
    // Saved first, since closedir may change errno.
    const int error = errno;
    ::closedir(dir);
    return error;
}

}  // namespace

std::string dos_path_text(std::string_view host_name) {
    std::string text;
    text.reserve(host_name.size());
    for (const char c : host_name) {
        if (c == '/') {
            text += '\\';
        } else if (c == '\\' || c == kEscape) {
            const auto byte = static_cast<unsigned char>(c);
            text += kEscape;
            text += kHexDigits[byte >> 4];
            text += kHexDigits[byte & 0x0F];
        } else {
            text += c;
        }
    }
    return text;
}

std::string plain_host_path(std::string_view full_path) {
    std::string_view rest = full_path;
    if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
    std::string path;
    path.reserve(rest.size() + 1);
    // The result is always rooted: "C:" gives "/" and "C:A" gives "/A".
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) path += '/';
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '\\') {
            path += '/';
        } else if (c == kEscape && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
            // For "|5C" this is 5 * 16 + 12 = 92, a backslash, appended directly so that it is not
            // turned into a separator.
            path += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
            i += 2;
        } else {
            // A "|" without two uppercase hex digits after it is also copied unchanged.
            path += c;
        }
    }
    return path;
}

HostPath resolve_host_path(std::string_view full_path) {
    HostPath result;
    result.path = plain_host_path(full_path);
    if (result.path.size() >= static_cast<std::size_t>(kHostPathLimit)) {
        result.error = ENAMETOOLONG;
        return result;
    }
    int error = 0;
    if (exists(result.path, error)) return result;
    if (error != ENOENT) {
        result.error = error;
        return result;
    }

    // Some component has no exact entry: walk the path from the root.
    const std::string plain = result.path;
    // Empty stands for the root, so that appending "/" and a component never doubles the slash.
    std::string built;
    std::string match;
    std::size_t at = 0;
    while (at < plain.size()) {
        while (at < plain.size() && plain[at] == '/') ++at;
        if (at == plain.size()) break;
        std::size_t end = plain.find('/', at);
        if (end == std::string::npos) end = plain.size();
        const std::string_view component(plain.data() + at, end - at);
        // Trailing slashes do not count: in "/A/B/" the last component is B.
        const bool last = plain.find_first_not_of('/', end) == std::string::npos;

        std::string candidate = built + '/';
        candidate += component;
        if (!exists(candidate, error)) {
            if (error != ENOENT) {
                result.error = error;
                result.path = candidate;
                return result;
            }
            if (const int listing = case_match(built, component, match); listing != 0) {
                result.error = listing;
                result.path = candidate;
                return result;
            }
            if (match.empty()) {
                result.error = ENOENT;
                result.missing_directory = !last;
                result.path = candidate;
                return result;
            }
            // Takes the entry's own spelling, so later components are looked up under the real
            // directory name.
            candidate = built + '/' + match;
        }
        built = std::move(candidate);
        at = end;
    }
    // The walk drops separators; a trailing one is put back, as a single slash.
    if (!plain.empty() && plain.back() == '/') built += '/';
    result.path = built.empty() ? std::string("/") : built;
    return result;
}

}  // namespace korvel::platform
