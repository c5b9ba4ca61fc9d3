#pragma once
// Full path names as host paths: drive C: is the host's root, "\" and "/"
// both separate components, and a component with no exact entry is matched
// among its directory's entries with the letters a to z taken as A to Z
// (the exact entry wins, else the first match in byte order).

#include <string>
#include <string_view>

namespace korvel::platform {

struct HostPath {
    std::string path;                // the host path; with ENOENT for the last component alone,
                                     // the resolved directory and that component as it stands
    int error = 0;                   // 0, or the errno met on the way
    bool missing_directory = false;  // ENOENT: a directory on the way has no entry
};

// The host path of the entry a full path name names.
HostPath resolve_host_path(std::string_view full_path);

// The full path name's components from the root, separated by "/", with no
// case resolution ("C:\WORK\A" gives "/WORK/A").
std::string plain_host_path(std::string_view full_path);

}  // namespace korvel::platform
