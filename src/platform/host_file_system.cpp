#include "platform/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/dos_names.hpp"
#include "platform/host_paths.hpp"

namespace korvel::platform {
namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;
constexpr unsigned kDiskOnDriveC = 0x02;  // device information of a file on drive C:

HostReply given(long long value) {
    HostReply reply;
    reply.value = value;
    return reply;
}

// A name whose resolution failed: a directory on the way that has no entry
// is "path not found", whatever the call.
HostReply refused_path(const HostPath& host, HostCall call) {
    if (host.missing_directory) {
        HostReply reply;
        reply.code = dos::kPathNotFound;
        return reply;
    }
    return host_refusal(host.error, call);
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::open(path, flags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// A directory is no document: opening one by name is refused. A document
// opened to be written is never one reached through a second name.
HostReply document_handle(int fd, HostCall call, bool writing) {
    if (fd < 0) {
        // With O_NOFOLLOW the name itself is a symbolic link.
        if (writing && errno == ELOOP) return host_refusal(EACCES, call);
        return host_refusal(errno, call);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        const bool linked = writing && S_ISREG(st.st_mode) && st.st_nlink > 1;
        if (S_ISDIR(st.st_mode) || linked) {
            ::close(fd);
            return host_refusal(linked ? EACCES : EISDIR, call);
        }
    }
    return given(fd);
}

int flock_retrying(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// The lock of a regular file (none for anything else); 0 or the errno.
int lock_document(int fd, bool exclusive) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return 0;
    return flock_retrying(fd, exclusive ? LOCK_EX : LOCK_SH);
}

// Unlinks a name. A regular file is first locked, so that a document that
// another process is reading or writing is kept; the lock goes with the
// descriptor once the entry is gone. A file this process may not open (no
// read permission) is removed without: no process of this user can be
// writing it through korvel.
int remove_entry(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno;
    int fd = -1;
    if (S_ISREG(st.st_mode)) {
        fd = open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | kOpenFlags);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) return errno;
        if (fd >= 0) {
            struct stat held {};
            int error = flock_retrying(fd, LOCK_EX);
            // The name may have been given to another file meanwhile.
            if (error == 0 && (::fstat(fd, &held) != 0 || held.st_ino != st.st_ino || held.st_dev != st.st_dev)) {
                error = EAGAIN;
            }
            if (error != 0) {
                ::close(fd);
                return error;
            }
        }
    }
    const int error = ::unlink(path.c_str()) == 0 ? 0 : errno;
    if (fd >= 0) ::close(fd);
    return error;
}

bool is_normal_file(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class HostFileSystem final : public FileSystem {
public:
    HostReply open(std::string_view path, Access access) override {
        const HostPath host = resolve_host_path(path);
        if (host.error != 0) return refused_path(host, HostCall::open);
        const bool writing = access != Access::read;
        int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
        if (writing) flags |= O_NOFOLLOW;
        return document_handle(open_retrying(host.path.c_str(), flags | kOpenFlags), HostCall::open, writing);
    }

    HostReply create(std::string_view path) override {
        const HostPath host = resolve_host_path(path);
        // A new file takes the name as it stands. An entry that is there
        // after all is not touched: O_EXCL refuses it, a link included.
        if (host.error != 0 && (host.error != ENOENT || host.missing_directory)) {
            return refused_path(host, HostCall::create);
        }
        return document_handle(
            open_retrying(host.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0666),
            HostCall::create, true);
    }

    HostReply close(int handle) override {
        // The handle is gone even when close reports an interruption.
        if (::close(handle) != 0 && errno != EINTR) return host_refusal(errno, HostCall::close);
        return given(0);
    }

    HostReply read(int handle, void* buffer, std::size_t n) override {
        for (;;) {
            const ssize_t got = ::read(handle, buffer, n);
            if (got >= 0) return given(got);
            if (errno != EINTR) return host_refusal(errno, HostCall::read);
        }
    }

    HostReply write(int handle, const void* buffer, std::size_t n) override {
        // Everything, or as much as the system took before it refused.
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        std::size_t done = 0;
        while (done < n) {
            const ssize_t put = ::write(handle, bytes + done, n - done);
            if (put > 0) {
                done += static_cast<std::size_t>(put);
                continue;
            }
            if (put < 0 && errno == EINTR) continue;
            if (done > 0 || put == 0) break;
            return host_refusal(errno, HostCall::write);
        }
        return given(static_cast<long long>(done));
    }

    HostReply seek(int handle, long long offset, From from) override {
        const off_t at = ::lseek(handle, static_cast<off_t>(offset), from == From::start ? SEEK_SET : SEEK_END);
        if (at < 0) return host_refusal(errno, HostCall::seek);
        return given(at);
    }

    HostReply remove(std::string_view path) override {
        const HostPath host = resolve_host_path(path);
        if (host.error != 0) return refused_path(host, HostCall::remove);
        if (const int error = remove_entry(host.path); error != 0) return host_refusal(error, HostCall::remove);
        return given(0);
    }

    HostReply device_information(int handle) override {
        struct stat st {};
        if (::fstat(handle, &st) != 0) return host_refusal(errno, HostCall::device_information);
        return given(S_ISREG(st.st_mode) ? kDiskOnDriveC : kCharacterDevice);
    }

    // The host has no raw mode to set: devices already pass every byte.
    HostReply set_device_information(int handle, unsigned) override {
        struct stat st {};
        if (::fstat(handle, &st) != 0) return host_refusal(errno, HostCall::set_device_information);
        return given(0);
    }

    HostReply find_first(std::string_view pattern, SearchArea& area) override {
        area = SearchArea{};
        const std::size_t cut = pattern.find_last_of("\\/");
        const std::string_view wanted = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
        std::string directory = "/";
        if (cut != std::string_view::npos) {
            const HostPath host = resolve_host_path(pattern.substr(0, cut + 1));
            if (host.error != 0) return refused_path(host, HostCall::find_first);
            directory = host.path;
        }
        DIR* dir = ::opendir(directory.c_str());
        if (dir == nullptr) {
            // A directory that may be searched but not listed still has the
            // entry of a name without a pattern, as it stands.
            if (errno != EACCES || wanted.find_first_of("*?") != std::string_view::npos) {
                return host_refusal(errno, HostCall::find_first);
            }
            const HostPath host = resolve_host_path(pattern);
            const std::string_view found = std::string_view(host.path).substr(host.path.find_last_of('/') + 1);
            if (host.error == 0 && is_normal_file(directory, found)) area.pending.emplace_back(found);
            return find_next(area);
        }
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) break;
            const std::string_view name(entry->d_name);
            // Names beginning with "." are the host's hidden entries.
            if (name.empty() || name[0] == '.') continue;
            if (matches_pattern(wanted, name) && is_normal_file(directory, name)) area.pending.emplace_back(name);
        }
        const int listing = errno;
        ::closedir(dir);
        if (listing != 0) return host_refusal(listing, HostCall::find_first);
        // Reported in byte order; the next one is taken from the back.
        std::sort(area.pending.begin(), area.pending.end(), std::greater<>());
        return find_next(area);
    }

    HostReply find_next(SearchArea& area) override {
        if (area.pending.empty()) return host_refusal(ENOENT, HostCall::find_next);
        area.name = dos_path_text(area.pending.back());
        area.pending.pop_back();
        return given(0);
    }

    char current_drive() override { return kHostDrive; }

    bool drive_exists(char drive) override { return drive == kHostDrive; }

    HostReply current_directory(char drive, std::string& directory) override {
        if (drive != kHostDrive) return host_refusal(ENODEV, HostCall::current_directory);
        char buffer[kHostPathLimit];
        if (::getcwd(buffer, sizeof buffer) == nullptr) return host_refusal(errno, HostCall::current_directory);
        const std::string_view cwd(buffer);
        // getcwd names an unreachable directory with a leading "(".
        if (cwd.empty() || cwd[0] != '/') return host_refusal(ENOENT, HostCall::current_directory);
        directory = dos_path_text(cwd.substr(1));
        return given(0);
    }

    FileIdentity identity(int handle) override {
        struct stat st {};
        FileIdentity id;
        if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return id;
        id.device = static_cast<std::uint64_t>(st.st_dev);
        id.inode = static_cast<std::uint64_t>(st.st_ino);
        id.known = true;
        return id;
    }

    HostReply lock(int handle, bool exclusive) override {
        if (const int error = lock_document(handle, exclusive); error != 0) return host_refusal(error, HostCall::lock);
        return given(0);
    }
};

}  // namespace

FileSystem& host_file_system() {
    static HostFileSystem fs;
    return fs;
}

}  // namespace korvel::platform
