#include "platform/host_paths.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_names.hpp"
#include "platform/file_system.hpp"

namespace korvel::platform {
namespace {

bool exists(const std::string& path, int& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return true;
    error = errno;
    return false;
}

// The entry of `directory` equal to `component` but for the case of its
// letters, the first in byte order; "" when there is none.
std::string case_match(const std::string& directory, std::string_view component) {
    std::string best;
    DIR* dir = ::opendir(directory.empty() ? "/" : directory.c_str());
    if (dir == nullptr) return best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (same_name(name, component) && (best.empty() || name < best)) best = name;
    }
    ::closedir(dir);
    return best;
}

}  // namespace

std::string plain_host_path(std::string_view full_path) {
    std::string_view rest = full_path;
    if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
    std::string path;
    path.reserve(rest.size() + 1);
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) path += '/';
    for (const char c : rest) path += (c == '\\') ? '/' : c;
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
    std::string built;
    std::size_t at = 0;
    while (at < plain.size()) {
        while (at < plain.size() && plain[at] == '/') ++at;
        if (at == plain.size()) break;
        std::size_t end = plain.find('/', at);
        if (end == std::string::npos) end = plain.size();
        const std::string_view component(plain.data() + at, end - at);
        const bool last = plain.find_first_not_of('/', end) == std::string::npos;

        std::string candidate = built + '/';
        candidate += component;
        if (!exists(candidate, error)) {
            if (error != ENOENT) {
                result.error = error;
                result.path = candidate;
                return result;
            }
            const std::string match = case_match(built, component);
            if (match.empty()) {
                result.error = ENOENT;
                result.missing_directory = !last;
                result.path = candidate;
                return result;
            }
            candidate = built + '/' + match;
        }
        built = std::move(candidate);
        at = end;
    }
    if (!plain.empty() && plain.back() == '/') built += '/';
    result.path = built.empty() ? std::string("/") : built;
    return result;
}

}  // namespace korvel::platform
