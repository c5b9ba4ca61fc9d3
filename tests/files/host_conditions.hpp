#pragma once
// Real host conditions for the fault tests: a small or read-only tmpfs, a
// process of a user without privileges, a low limit of open files.

#include <functional>
#include <string>

namespace korvel::testing {

// A tmpfs of `bytes` mounted on a new directory; unmounted at the end.
// `mounted()` is false when this process may not mount (not root, or no
// permission in its namespace).
class SmallDisk {
public:
    // `inodes` > 0 bounds the number of entries it can hold, the root's own included.
    SmallDisk(const std::string& where, long bytes, int inodes = 0);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& path() const { return path_; }
    // Makes the mounted disk read-only.
    bool make_read_only();
    // Bytes a user may still write on it.
    long long free_bytes() const;

private:
    std::string path_;
    bool mounted_ = false;
};

// Whether this process runs as root (and so ignores permission bits).
bool running_as_root();

// Runs the step in a child process as the user and group 65534 with no
// supplementary groups; the error number it raised, 0 when it raised
// none, or -1 when the child could not drop its privileges.
int raised_as_dropped_user(const std::function<void()>& step);

// Lowers the limit of open files so that no new handle can be had, for the
// lifetime of the scope.
class NoHandleLeft {
public:
    NoHandleLeft();
    ~NoHandleLeft();
    NoHandleLeft(const NoHandleLeft&) = delete;
    NoHandleLeft& operator=(const NoHandleLeft&) = delete;

private:
    unsigned long previous_ = 0;
};

}  // namespace korvel::testing
