#include "platform/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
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

// A directory is no document: opening one by name is refused.
HostReply document_handle(int fd, HostCall call) {
    if (fd < 0) return host_refusal(errno, call);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return host_refusal(EISDIR, call);
    }
    return given(fd);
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
        const int mode = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
        return document_handle(open_retrying(host.path.c_str(), mode | kOpenFlags), HostCall::open);
    }

    HostReply create(std::string_view path) override {
        const HostPath host = resolve_host_path(path);
        // A new file takes the name as it stands; an existing one is emptied.
        if (host.error != 0 && (host.error != ENOENT || host.missing_directory)) {
            return refused_path(host, HostCall::create);
        }
        return document_handle(open_retrying(host.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | kOpenFlags, 0666),
                               HostCall::create);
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
        if (::unlink(host.path.c_str()) != 0) return host_refusal(errno, HostCall::remove);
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
        if (dir == nullptr) return host_refusal(errno, HostCall::find_first);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            // Names beginning with "." are the host's hidden entries.
            if (name.empty() || name[0] == '.') continue;
            if (matches_pattern(wanted, name) && is_normal_file(directory, name)) area.pending.emplace_back(name);
        }
        ::closedir(dir);
        // Reported in byte order; the next one is taken from the back.
        std::sort(area.pending.begin(), area.pending.end(), std::greater<>());
        return find_next(area);
    }

    HostReply find_next(SearchArea& area) override {
        if (area.pending.empty()) return host_refusal(ENOENT, HostCall::find_next);
        area.name = std::move(area.pending.back());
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
        directory.assign(cwd.substr(1));
        std::replace(directory.begin(), directory.end(), '/', '\\');
        return given(0);
    }
};

}  // namespace

FileSystem& host_file_system() {
    static HostFileSystem fs;
    return fs;
}

}  // namespace korvel::platform
