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

Answer refused(int error, bool missing_directory = false) {
    Answer answer;
    answer.error = error;
    answer.missing_directory = missing_directory;
    return answer;
}

Answer given(long long value) {
    Answer answer;
    answer.value = value;
    return answer;
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::open(path, flags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// A directory is no document: opening one by name is refused.
Answer document_handle(int fd) {
    if (fd < 0) return refused(errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return refused(EISDIR);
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
    Answer open(std::string_view path, Access access) override {
        const HostPath host = resolve_host_path(path);
        if (host.error != 0) return refused(host.error, host.missing_directory);
        const int mode = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
        return document_handle(open_retrying(host.path.c_str(), mode | kOpenFlags));
    }

    Answer create(std::string_view path) override {
        const HostPath host = resolve_host_path(path);
        // A new file takes the name as it stands; an existing one is emptied.
        if (host.error != 0 && (host.error != ENOENT || host.missing_directory)) {
            return refused(host.error, host.missing_directory);
        }
        return document_handle(open_retrying(host.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | kOpenFlags, 0666));
    }

    Answer close(int handle) override {
        // The handle is gone even when close reports an interruption.
        if (::close(handle) != 0 && errno != EINTR) return refused(errno);
        return given(0);
    }

    Answer read(int handle, void* buffer, std::size_t n) override {
        for (;;) {
            const ssize_t got = ::read(handle, buffer, n);
            if (got >= 0) return given(got);
            if (errno != EINTR) return refused(errno);
        }
    }

    Answer write(int handle, const void* buffer, std::size_t n) override {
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
            return refused(errno);
        }
        return given(static_cast<long long>(done));
    }

    Answer seek(int handle, long long offset, From from) override {
        const off_t at = ::lseek(handle, static_cast<off_t>(offset), from == From::start ? SEEK_SET : SEEK_END);
        if (at < 0) return refused(errno);
        return given(at);
    }

    Answer remove(std::string_view path) override {
        const HostPath host = resolve_host_path(path);
        if (host.error != 0) return refused(host.error, host.missing_directory);
        if (::unlink(host.path.c_str()) != 0) return refused(errno);
        return given(0);
    }

    Answer device_information(int handle) override {
        struct stat st {};
        if (::fstat(handle, &st) != 0) return refused(errno);
        return given(S_ISREG(st.st_mode) ? kDiskOnDriveC : kCharacterDevice);
    }

    // The host has no raw mode to set: devices already pass every byte.
    Answer set_device_information(int handle, unsigned) override {
        struct stat st {};
        if (::fstat(handle, &st) != 0) return refused(errno);
        return given(0);
    }

    Answer find_first(std::string_view pattern, SearchArea& area) override {
        area = SearchArea{};
        const std::size_t cut = pattern.find_last_of("\\/");
        const std::string_view wanted = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
        std::string directory = "/";
        if (cut != std::string_view::npos) {
            const HostPath host = resolve_host_path(pattern.substr(0, cut + 1));
            if (host.error != 0) return refused(host.error, host.missing_directory);
            directory = host.path;
        }
        DIR* dir = ::opendir(directory.c_str());
        if (dir == nullptr) return refused(errno);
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

    Answer find_next(SearchArea& area) override {
        if (area.pending.empty()) return refused(ENOENT);
        area.name = std::move(area.pending.back());
        area.pending.pop_back();
        return given(0);
    }

    char current_drive() override { return kHostDrive; }

    bool drive_exists(char drive) override { return drive == kHostDrive; }

    Answer current_directory(char drive, std::string& directory) override {
        if (drive != kHostDrive) return refused(ENODEV);
        char buffer[kHostPathLimit];
        if (::getcwd(buffer, sizeof buffer) == nullptr) return refused(errno);
        const std::string_view cwd(buffer);
        // getcwd names an unreachable directory with a leading "(".
        if (cwd.empty() || cwd[0] != '/') return refused(ENOENT);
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
