#include "platform/file_system.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

#include "platform/dos_names.hpp"
#include "platform/host_paths.hpp"
#include "platform/run_signals.hpp"

namespace korvel::platform {
namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;
constexpr unsigned kDiskOnDriveC = 0x02;  // device information of a file on drive C:
constexpr unsigned kReadWriteBits = 0666;

HostReply given(long long value) {
    HostReply reply;
    reply.value = value;
    return reply;
}

// A name whose way failed: a directory on the way that has no entry is
// "path not found", whatever the call.
HostReply refused_path(const HostEntry& entry, HostCall call) {
    if (entry.missing_directory) {
        HostReply reply;
        reply.code = dos::kPathNotFound;
        return reply;
    }
    return host_refusal(entry.error, call);
}

int open_retrying(int directory, const std::string& name, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::openat(directory, name.c_str(), flags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// Opens the entry, or else its case variant when the exact name has none.
int open_entry(HostEntry& entry, int flags) {
    const int fd = open_retrying(entry.directory, entry.name, flags);
    if (fd >= 0 || errno != ENOENT || !match_case_variant(entry)) return fd;
    return open_retrying(entry.directory, entry.name, flags);
}

// What the host knows of each open handle, learnt once when it was opened.
class OpenHandles {
public:
    void add(int fd, const struct stat& st, bool writable) {
        forget(fd);
        handles_.push_back({fd, st, writable});
    }
    void forget(int fd) {
        std::erase_if(handles_, [fd](const Known& k) { return k.fd == fd; });
    }
    // The status of the handle: 0, or the errno of one the host cannot ask.
    int status(int fd, struct stat& st) const {
        if (const Known* k = find(fd)) {
            st = k->st;
            return 0;
        }
        return ::fstat(fd, &st) == 0 ? 0 : errno;
    }
    // Whether the handle may write.
    bool writable(int fd) const {
        if (const Known* k = find(fd)) return k->writable;
        return (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
    }

private:
    struct Known {
        int fd;
        struct stat st;
        bool writable;
    };
    const Known* find(int fd) const {
        for (const Known& k : handles_) {
            if (k.fd == fd) return &k;
        }
        return nullptr;
    }
    std::vector<Known> handles_;
};

OpenHandles& open_handles() {
    static OpenHandles handles;
    return handles;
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
        open_handles().add(fd, st, writing);
    }
    return given(fd);
}

int flock_retrying(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

struct flock whole_file(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;  // to the end, however far it grows
    return range;
}

// A file system that has no locks of this kind grants them all.
bool without_locks(int error) { return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP; }

// Whether another holds a byte-range lock of the file: 0, or EAGAIN.
int range_locked_elsewhere(int fd) {
    struct flock range = whole_file(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &range) != 0) return without_locks(errno) ? 0 : errno;
    return range.l_type == F_UNLCK ? 0 : EAGAIN;
}

// The byte-range lock of the whole file, for programs that use fcntl or
// lockf: 0, or EAGAIN when another holds a conflicting one. A handle that
// may not write can hold no exclusive one: it is then only made sure that
// no other holds any.
int range_lock(int fd, bool exclusive) {
    if (exclusive && !open_handles().writable(fd)) return range_locked_elsewhere(fd);
    struct flock range = whole_file(exclusive ? F_WRLCK : F_RDLCK);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EACCES || errno == EAGAIN) return EAGAIN;
        return without_locks(errno) ? 0 : errno;
    }
}

// Unlinks an entry of a held directory. A regular file is first locked, so
// that a document that another process is reading or writing is kept; the
// lock goes with the descriptor once the entry is gone. A file this process
// may not open (no read permission) is removed without: no process of this
// user can be writing it through korvel.
int remove_entry(HostEntry& entry) {
    struct stat st {};
    if (::fstatat(entry.directory, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !match_case_variant(entry)) return errno;
        if (::fstatat(entry.directory, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    }
    int fd = -1;
    if (S_ISREG(st.st_mode)) {
        fd = open_retrying(entry.directory, entry.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | kOpenFlags);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) return errno;
        if (fd >= 0) {
            struct stat held {};
            int error = flock_retrying(fd, LOCK_EX);
            if (error == 0) error = range_locked_elsewhere(fd);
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
    const int error = ::unlinkat(entry.directory, entry.name.c_str(), 0) == 0 ? 0 : errno;
    if (fd >= 0) ::close(fd);
    if (error == 0) note_entry_removed(entry.directory, entry.name);
    return error;
}

bool is_normal_file(int directory, const std::string& name) {
    struct stat st {};
    return ::fstatat(directory, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

class HostFileSystem final : public FileSystem {
public:
    HostReply open(std::string_view path, Access access) override {
        HostEntry entry = locate_host_entry(path);
        if (entry.error != 0) return refused_path(entry, HostCall::open);
        const bool writing = access != Access::read;
        int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
        if (writing) flags |= O_NOFOLLOW;
        return document_handle(open_entry(entry, flags | kOpenFlags), HostCall::open, writing);
    }

    HostReply create(std::string_view path) override { return create_with_permissions(path, kReadWriteBits); }

    HostReply create_with_permissions(std::string_view path, unsigned permissions) override {
        HostEntry entry = locate_host_entry(path);
        if (entry.error != 0) return refused_path(entry, HostCall::create);
        // A new file takes the name as it stands. An entry that is there
        // after all, in any case of its letters, is not touched: O_EXCL
        // refuses it, a link included.
        HostEntry variant = entry;
        if (match_case_variant(variant)) return host_refusal(EEXIST, HostCall::create);
        const int fd = open_retrying(entry.directory, entry.name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags,
                                     static_cast<mode_t>(permissions & kReadWriteBits));
        const HostReply reply = document_handle(fd, HostCall::create, true);
        if (reply.ok()) note_entry_made(entry.directory, entry.name);
        return reply;
    }

    HostReply close(int handle) override {
        open_handles().forget(handle);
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
        HostEntry entry = locate_host_entry(path);
        if (entry.error != 0) return refused_path(entry, HostCall::remove);
        if (const int error = remove_entry(entry); error != 0) return host_refusal(error, HostCall::remove);
        return given(0);
    }

    HostReply device_information(int handle) override {
        struct stat st {};
        if (const int error = open_handles().status(handle, st); error != 0) {
            return host_refusal(error, HostCall::device_information);
        }
        return given(S_ISREG(st.st_mode) ? kDiskOnDriveC : kCharacterDevice);
    }

    // The host has no raw mode to set: devices already pass every byte.
    HostReply set_device_information(int handle, unsigned) override {
        struct stat st {};
        if (const int error = open_handles().status(handle, st); error != 0) {
            return host_refusal(error, HostCall::set_device_information);
        }
        return given(0);
    }

    HostReply find_first(std::string_view pattern, SearchArea& area) override {
        area = SearchArea{};
        const HostEntry entry = locate_host_entry(pattern);
        if (entry.error != 0) return refused_path(entry, HostCall::find_first);
        const std::string& wanted = entry.name;
        int error = 0;
        const bool wildcards = wanted.find_first_of("*?") != std::string::npos;
        const bool listed = wildcards ? for_each_entry(entry.directory, error, [&](std::string_view name) {
            if (matches_pattern(wanted, name)) area.pending.emplace_back(name);
        }) : case_variants(entry.directory, wanted, area.pending, error);
        // Names beginning with "." are the host's hidden entries.
        std::erase_if(area.pending, [](const std::string& name) { return name.empty() || name[0] == '.'; });
        if (!listed) {
            if (error != 0) return host_refusal(error, HostCall::find_first);
            // A directory that may be searched but not listed still has the
            // entry of a name without a pattern, as it stands.
            if (wildcards) return host_refusal(EACCES, HostCall::find_first);
            area.pending.push_back(wanted);
        }
        std::erase_if(area.pending, [&](const std::string& name) { return !is_normal_file(entry.directory, name); });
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
        std::string working;
        if (const int error = working_directory(working); error != 0) {
            return host_refusal(error, HostCall::current_directory);
        }
        directory = dos_path_text(std::string_view(working).substr(1));
        return given(0);
    }

    FileIdentity identity(int handle) override {
        struct stat st {};
        FileIdentity id;
        if (open_handles().status(handle, st) != 0 || !S_ISREG(st.st_mode)) return id;
        id.device = static_cast<std::uint64_t>(st.st_dev);
        id.inode = static_cast<std::uint64_t>(st.st_ino);
        id.known = true;
        id.permissions = static_cast<unsigned>(st.st_mode) & kReadWriteBits;
        return id;
    }

    HostReply lock(int handle, bool exclusive) override {
        struct stat st {};
        int error = open_handles().status(handle, st);
        if (error == 0 && S_ISREG(st.st_mode)) {
            error = flock_retrying(handle, exclusive ? LOCK_EX : LOCK_SH);
            if (error == 0) error = range_lock(handle, exclusive);
        }
        if (error != 0) return host_refusal(error, HostCall::lock);
        return given(0);
    }

    void hold_ending_signals() override {
        if (held_depth_++ == 0) held_ = std::make_unique<RunSignalsHeld>();
    }

    void release_ending_signals() override {
        if (held_depth_ > 0 && --held_depth_ == 0) held_.reset();
    }

private:
    int held_depth_ = 0;
    std::unique_ptr<RunSignalsHeld> held_;
};

}  // namespace

FileSystem& host_file_system() {
    static HostFileSystem fs;
    return fs;
}

}  // namespace korvel::platform
