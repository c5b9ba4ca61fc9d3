#include "platform/host_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/dos_names.hpp"
#include "platform/file_system.hpp"

namespace korvel::platform {
namespace {

constexpr char kEscape = '|';
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kSearchOnlyFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr std::size_t kListingBlock = 64 * 1024;  // bytes of entries read per call

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A directory held for the run.
struct Held {
    std::string key;  // its path from the root as the names reach it ("" for the root)
    int fd = -1;
    bool listable = false;  // opened for reading: its entries can be listed
    bool listed = false;
    std::string names;      // the listing: names separated by NUL, a removed one marked "/"
    long long size = -1;    // the directory's size in bytes, once asked
};

struct HeldDirectories {
    std::vector<Held> held;
    bool pinned = false;
    int pin_error = 0;
    std::string working;  // the working directory's path from the root
};

HeldDirectories& directories() {
    static HeldDirectories d;
    return d;
}

int open_retrying(int directory, const char* name, int flags) {
    for (;;) {
        const int fd = ::openat(directory, name, flags);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// Opens a directory for listing, or else (it may be searched but not read)
// for reaching its entries alone.
int open_directory(int directory, const char* name, bool& listable) {
    listable = true;
    int fd = open_retrying(directory, name, kDirectoryFlags);
    if (fd < 0 && errno == EACCES) {
        listable = false;
        fd = open_retrying(directory, name, kSearchOnlyFlags);
    }
    return fd;
}

Held& hold(std::string key, int fd, bool listable) {
    Held entry;
    entry.key = std::move(key);
    entry.fd = fd;
    entry.listable = listable;
    directories().held.push_back(std::move(entry));
    return directories().held.back();
}

// The working directory, opened and named once.
void pin_working_directory() {
    HeldDirectories& d = directories();
    if (d.pinned) return;
    d.pinned = true;
    bool listable = false;
    const int fd = open_directory(AT_FDCWD, ".", listable);
    if (fd < 0) {
        d.pin_error = errno;
        return;
    }
    char buffer[kHostPathLimit];
    const char* named = ::getcwd(buffer, sizeof buffer);
    // getcwd names an unreachable directory with a leading "(".
    if (named == nullptr || buffer[0] != '/') {
        d.pin_error = named == nullptr ? errno : ENOENT;
        ::close(fd);
        return;
    }
    std::string key(buffer);
    while (!key.empty() && key.back() == '/') key.pop_back();
    d.working = key.empty() ? std::string("/") : key;
    hold(std::move(key), fd, listable);
}

Held* find_held(std::string_view key) {
    for (Held& h : directories().held) {
        if (h.key.size() == key.size() && same_name(h.key, key)) return &h;
    }
    return nullptr;
}

Held* find_held(int fd) {
    for (Held& h : directories().held) {
        if (h.fd == fd) return &h;
    }
    return nullptr;
}

Held* root() {
    if (Held* r = find_held(std::string_view{})) return r;
    bool listable = false;
    const int fd = open_directory(AT_FDCWD, "/", listable);
    if (fd < 0) return nullptr;
    return &hold(std::string(), fd, listable);
}

int list_directory(Held& h) {
    static char block[kListingBlock];
    h.names.clear();
    for (;;) {
        const long got = ::syscall(SYS_getdents64, h.fd, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            h.names.clear();
            return errno;
        }
        if (got == 0) break;
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode (8), offset (8), record length (2),
            // type (1), then the name and its NUL.
            unsigned short length = 0;
            std::memcpy(&length, block + at + 16, sizeof length);
            const char* name = block + at + 19;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                h.names.append(name);
                h.names.push_back('\0');
            }
            at += length;
        }
    }
    h.listed = true;
    return 0;
}

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        while (at < path.size() && path[at] == '/') ++at;
        if (at == path.size()) break;
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        parts.push_back(path.substr(at, end - at));
        at = end;
    }
    return parts;
}

// Whether looking up every case variant of a name with this many letters
// costs less than listing the directory. A lookup of a name that is not
// there costs about what listing 256 bytes of a directory does, and a run
// looks a name up some four times where the listing is taken once.
bool variants_cheaper(Held& h, std::size_t letters) {
    constexpr std::size_t kMostLetters = 16;
    constexpr long long kBytesPerLookup = 4 * 256;
    if (h.listed || letters > kMostLetters) return false;
    if (h.size < 0) {
        struct stat st {};
        h.size = ::fstat(h.fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    }
    return (1LL << letters) * kBytesPerLookup <= h.size;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Every entry of the directory whose name is `name` in some case of its
// letters, each looked up by that name.
void look_up_variants(const Held& h, std::string_view name, std::vector<std::string>& found) {
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (is_letter(name[i])) letters.push_back(i);
    }
    std::string variant(name);
    for (unsigned long mask = 0; mask < (1UL << letters.size()); ++mask) {
        for (std::size_t bit = 0; bit < letters.size(); ++bit) {
            const char c = variant[letters[bit]];
            const char upper = ascii_upper(c);
            const char lower = static_cast<char>(upper - 'A' + 'a');
            variant[letters[bit]] = ((mask >> bit) & 1) != 0 ? lower : upper;
        }
        struct stat st {};
        if (::fstatat(h.fd, variant.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) found.push_back(variant);
    }
}

}  // namespace

bool case_variants(int directory, std::string_view name, std::vector<std::string>& found, int& error) {
    found.clear();
    error = 0;
    Held* h = find_held(directory);
    if (h == nullptr || !h->listable) return false;
    std::size_t letters = 0;
    for (const char c : name) letters += is_letter(c) ? 1 : 0;
    if (variants_cheaper(*h, letters)) {
        look_up_variants(*h, name, found);
        return true;
    }
    return for_each_entry(directory, error, [&](std::string_view entry) {
        if (same_name(entry, name)) found.emplace_back(entry);
    });
}

namespace detail {

const std::string* directory_listing(int directory, int& error) {
    error = 0;
    Held* h = find_held(directory);
    if (h == nullptr || !h->listable) return nullptr;
    if (!h->listed) {
        error = list_directory(*h);
        if (error != 0) return nullptr;
    }
    return &h->names;
}

}  // namespace detail

bool match_case_variant(HostEntry& entry) {
    if (entry.name == ".") return false;
    int error = 0;
    std::vector<std::string> variants;
    case_variants(entry.directory, entry.name, variants, error);
    const std::string* best = nullptr;
    for (const std::string& name : variants) {
        if (name != entry.name && (best == nullptr || name < *best)) best = &name;
    }
    if (best == nullptr) return false;
    entry.name = *best;
    return true;
}

HostEntry locate_host_entry(std::string_view full_path) {
    HostEntry entry;
    pin_working_directory();
    const std::string plain = plain_host_path(full_path);
    if (plain.size() >= static_cast<std::size_t>(kHostPathLimit)) {
        entry.error = ENAMETOOLONG;
        return entry;
    }
    const std::vector<std::string_view> parts = components(plain);
    const bool ends_in_separator = plain.back() == '/';
    const std::size_t directory_parts = ends_in_separator ? parts.size() : parts.size() - 1;
    entry.name = ends_in_separator ? std::string(".") : std::string(parts.back());

    // The deepest directory on the way that is held already.
    std::string key;
    Held* from = nullptr;
    std::size_t reached = directory_parts;
    for (;; --reached) {
        key.clear();
        for (std::size_t i = 0; i < reached; ++i) {
            key += '/';
            key += parts[i];
        }
        from = reached == 0 ? root() : find_held(key);
        if (from != nullptr || reached == 0) break;
    }
    if (from == nullptr) {
        entry.error = errno;
        return entry;
    }

    // The rest, one component after the other, each held once opened.
    int fd = from->fd;
    for (std::size_t i = reached; i < directory_parts; ++i) {
        const std::string part(parts[i]);
        bool listable = false;
        int next = open_directory(fd, part.c_str(), listable);
        if (next < 0 && errno == ENOENT) {
            HostEntry variant{fd, part, 0, false};
            if (match_case_variant(variant)) next = open_directory(fd, variant.name.c_str(), listable);
            if (next < 0 && errno == ENOENT) {
                entry.error = ENOENT;
                entry.missing_directory = true;
                return entry;
            }
        }
        if (next < 0) {
            entry.error = errno;
            return entry;
        }
        key += '/';
        key += parts[i];
        fd = hold(key, next, listable).fd;
    }
    entry.directory = fd;
    return entry;
}

void note_entry_made(int directory, std::string_view name) {
    Held* h = find_held(directory);
    if (h == nullptr || !h->listed) return;
    h->names.append(name);
    h->names.push_back('\0');
}

void note_entry_removed(int directory, std::string_view name) {
    Held* h = find_held(directory);
    if (h == nullptr || !h->listed) return;
    std::size_t at = 0;
    while (at < h->names.size()) {
        const std::size_t end = h->names.find('\0', at);
        if (std::string_view(h->names).substr(at, end - at) == name) {
            h->names[at] = '/';
            return;
        }
        at = end + 1;
    }
}

int working_directory(std::string& path) {
    pin_working_directory();
    if (directories().pin_error != 0) return directories().pin_error;
    path = directories().working;
    return 0;
}

void release_held_directories() {
    HeldDirectories& d = directories();
    for (const Held& h : d.held) ::close(h.fd);
    d.held.clear();
    d.pinned = false;
    d.pin_error = 0;
    d.working.clear();
}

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

}  // namespace korvel::platform
