#pragma once
// Full path names as host paths: drive C: is the host's root, "\" and "/"
// both separate components, and a component with no exact entry is matched
// among its directory's entries with the letters a to z taken as A to Z
// (the exact entry wins, else the first match in byte order).
//
// The mapping is exact both ways. The host's own names (its working
// directory, the entries a search finds) may hold any byte but "/" and NUL;
// in a full path name a "\" or "|" of such a name is written as "|5C" or
// "|7C". No name the user gives holds "|" (the name rules refuse it), so
// every "|" of a full path name begins one of these and "\" and "/" are
// always separators.

#include <string>
#include <string_view>

namespace korvel::platform {

struct HostPath {
    std::string path;                // the host path; with ENOENT for the last component alone,
                                     // the resolved directory and that component as it stands
    int error = 0;                   // 0, or the errno met on the way
    bool missing_directory = false;  // ENOENT: a directory on the way has no entry
};

// The host path of the entry a full path name names. A directory on the
// way that may be searched but not listed is taken by the names as they
// stand; any other failure to list one is the error.
HostPath resolve_host_path(std::string_view full_path);

// The full path name's components from the root, separated by "/", with no
// case resolution ("C:\WORK\A" gives "/WORK/A", "C:\A|5CB" gives "/A\B").
std::string plain_host_path(std::string_view full_path);

// A host name as it stands in a full path name: "/" becomes "\", a "\" or
// "|" becomes "|5C" or "|7C", every other byte stays.
std::string dos_path_text(std::string_view host_name);

}  // namespace korvel::platform
