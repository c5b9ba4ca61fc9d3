/*
 * Brings about host failures with real system calls instead of simulated replies. SmallDisk and
 * NoHandleLeft change the surroundings of the test process itself and undo the mount or the limit
 * in their destructors. raised_as_dropped_user works in a forked child, because a process that has
 * given up root this way cannot take it back.
 */
#include "files/host_conditions.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "files/files_support.hpp"

namespace korvel::testing {

SmallDisk::SmallDisk(const std::string& where, long bytes, int inodes) : path_(where) {
    if (::mkdir(path_.c_str(), 0777) != 0) throw std::runtime_error("mkdir failed");
    if (!running_as_root()) return;
    std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    // Detaching succeeds even while files on the disk are still open.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

bool SmallDisk::make_read_only() {
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

long long SmallDisk::free_bytes() const {
    struct statvfs st {};
    if (::statvfs(path_.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}

bool running_as_root() { return ::geteuid() == 0; }

int raised_as_dropped_user(const std::function<void()>& step) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        constexpr uid_t kNobody = 65534;
        // The groups go before the user, since without root the process could no longer change
        // them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(255);
        }
        ::_exit(raised(step));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    // Exit status 255 is reserved for a failed drop, so a step's error number must stay below it.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

NoHandleLeft::NoHandleLeft() {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    previous_ = limit.rlim_cur;
    // Every descriptor below the lowest free one is in use.
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    // The limit is one more than the highest number a new descriptor may get. With 0 to 4 in use,
    // dup gives 5, and a limit of 5 leaves none to hand out.
    limit.rlim_cur = static_cast<rlim_t>(lowest_free);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

NoHandleLeft::~NoHandleLeft() {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = previous_;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace korvel::testing
