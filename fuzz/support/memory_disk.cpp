/*
 * Serves file calls from a map of path names to bytes. Names pass through key before each lookup,
 * and an open handle holds such a key with its own position, so two handles on one document share
 * its bytes but not their place in it. Calls that take a name record it as given before they look
 * it up, so refused calls leave a trace in touched too.
 */
#include "support/memory_disk.hpp"

#include <algorithm>
#include <cstring>

#include "platform/dos_names.hpp"

namespace korvel::fuzzing {
namespace {

platform::HostReply given(long long value) {
    platform::HostReply r;
    r.value = value;
    return r;
}

platform::HostReply refused(int code) {
    platform::HostReply r;
    r.code = code;
    return r;
}

std::string directory_of(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

}  // namespace

// Makes spellings of one path equal: c:/work/a.txt becomes C:\WORK\A.TXT. A relative name is not
// completed with the current directory.
std::string MemoryDisk::key(std::string_view path) {
    std::string k(path);
    for (char& c : k) {
        c = platform::ascii_upper(c);
        if (c == '/') c = '\\';
    }
    return k;
}

platform::HostReply MemoryDisk::open(std::string_view path, platform::Access) {
    touched.emplace_back(path);
    const std::string k = key(path);
    if (documents.find(k) == documents.end()) return refused(platform::dos::kNoSuchFile);
    open_[next_handle_] = Open{k, 0};
    return given(next_handle_++);
}

platform::HostReply MemoryDisk::create(std::string_view path) {
    touched.emplace_back(path);
    const std::string k = key(path);
    // An existing document is refused, so create can never empty one.
    if (documents.find(k) != documents.end()) return refused(platform::dos::kAccessDenied);
    // Indexing alone adds the empty document, so it exists before the first write.
    documents[k];
    open_[next_handle_] = Open{k, 0};
    return given(next_handle_++);
}

platform::HostReply MemoryDisk::close(int handle) {
    if (open_.erase(handle) == 0) return refused(platform::dos::kInvalidHandle);
    return given(0);
}

platform::HostReply MemoryDisk::read(int handle, void* buffer, std::size_t n) {
    Open& o = open_.at(handle);
    const std::string& bytes = documents[o.name];
    // A position past the end leaves nothing to read, and the inner min keeps the subtraction from
    // wrapping.
    const std::size_t count = std::min(n, bytes.size() - std::min(bytes.size(), o.at));
    std::memcpy(buffer, bytes.data() + o.at, count);
    o.at += count;
    return given(static_cast<long long>(count));
}

platform::HostReply MemoryDisk::write(int handle, const void* buffer, std::size_t n) {
    Open& o = open_.at(handle);
    std::string& bytes = documents[o.name];
    if (bytes.size() < o.at + n) bytes.resize(o.at + n);
    std::memcpy(bytes.data() + o.at, buffer, n);
    o.at += n;
    return given(static_cast<long long>(n));
}

platform::HostReply MemoryDisk::seek(int handle, long long offset, platform::From from) {
    Open& o = open_.at(handle);
    const long long base = from == platform::From::end ? static_cast<long long>(documents[o.name].size()) : 0;
    // A target before the start is held at 0: -20 from the end of 12 bytes gives -8, and so
    // position 0.
    o.at = static_cast<std::size_t>(std::max(0LL, base + offset));
    return given(static_cast<long long>(o.at));
}

platform::HostReply MemoryDisk::remove(std::string_view path) {
    touched.emplace_back(path);
    if (documents.erase(key(path)) == 0) return refused(platform::dos::kNoSuchFile);
    return given(0);
}

platform::HostReply MemoryDisk::device_information(int handle) {
    if (open_.find(handle) == open_.end()) return refused(platform::dos::kInvalidHandle);
    return given(0x02);
}

platform::HostReply MemoryDisk::find_first(std::string_view pattern, platform::SearchArea& area) {
    touched.emplace_back(pattern);
    area = platform::SearchArea{};
    const std::string directory = directory_of(key(pattern));
    const std::size_t cut = pattern.find_last_of("\\/");
    const std::string_view wanted = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    for (const auto& [name, bytes] : documents) {
        // Only documents directly in the pattern's directory count; those in directories below it
        // have a longer directory part and are passed over.
        if (directory_of(name) != directory) continue;
        // The extra 1 skips the separator: for C:\WORK\DOCS\A.TXT the directory has 12 characters
        // and the entry starts at 13.
        const std::string_view entry = std::string_view(name).substr(directory.size() + 1);
        if (platform::matches_pattern(wanted, entry)) area.pending.emplace_back(entry);
    }
    // The map runs in ascending order and find_next takes from the back, so the list is turned
    // round to give the names in ascending order.
    std::reverse(area.pending.begin(), area.pending.end());
    // The first match is handed out the same way as later ones, and a search without matches is
    // refused there.
    return find_next(area);
}

platform::HostReply MemoryDisk::find_next(platform::SearchArea& area) {
    if (area.pending.empty()) return refused(platform::dos::kNoSuchFile);
    area.name = area.pending.back();
    area.pending.pop_back();
    return given(0);
}

platform::HostReply MemoryDisk::current_directory(char, std::string& directory) {
    directory = "WORK\\DOCS";
    return given(0);
}

}  // namespace korvel::fuzzing
