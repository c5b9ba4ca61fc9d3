#pragma once
// Full path names on the host: drive C: is the host's root, "\" and "/"
// both separate components, and a component with no exact entry is matched
// among its directory's entries with the letters a to z taken as A to Z
// (the exact entry wins, else the first match in byte order).
//
// The way to an entry is never a path rebuilt for each call. The working
// directory is opened once, with its name, when the first name is formed;
// every directory reached from it (or from the root, for a name outside it)
// is opened once, one component after the other, and held until the run
// lets go of them. A call then acts on an entry of a held directory, so a
// directory renamed or replaced by a link meanwhile cannot move it. Each
// held directory is listed at most once, when a name in it is first matched
// without regard to case and the directory is small enough that listing it
// costs less than looking up every case variant of the name; the listing is
// kept and follows this run's own creates and deletes.
//
// The mapping is exact both ways. The host's own names (its working
// directory, the entries a search finds) may hold any byte but "/" and NUL;
// in a full path name a "\" or "|" of such a name is written as "|5C" or
// "|7C". No name the user gives holds "|" (the name rules refuse it), so
// every "|" of a full path name begins one of these and "\" and "/" are
// always separators.

#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

// Where a full path name leads: the held directory its last component
// stands in, and that component.
struct HostEntry {
    int directory = -1;              // held descriptor (the caller never closes it)
    std::string name;                // the last component as written; "." for a name that
                                     // ends in a separator (the directory itself)
    int error = 0;                   // 0, or the errno met on the way to the directory
    bool missing_directory = false;  // ENOENT: a directory on the way has no entry
};

// The directory of a full path name's last component, reached through held
// directories (a component that is no directory gives ENOTDIR, also for the
// last one of a name that ends in a separator).
HostEntry locate_host_entry(std::string_view full_path);

// The name of the entry of `entry.directory` equal to entry.name but for the
// case of its letters, the first in byte order, when the exact name has no
// entry: true, with entry.name replaced. False when there is none, or the
// directory may be searched but not listed (its names stand as written).
bool match_case_variant(HostEntry& entry);

// Every entry of a held directory equal to `name` but for the case of its
// letters (the exact one included), into `found`. The directory is listed
// (once for the run) unless looking up each case variant of the name costs
// less, as in a large directory. False when it may not be listed (or
// listing failed: `error`, 0 for a directory that may be searched but not
// read); its names then stand as written.
bool case_variants(int directory, std::string_view name, std::vector<std::string>& found, int& error);

// Every entry of a held directory, as the run knows it; false when it may
// not be listed (or listing failed: `error`, 0 for a directory that may be
// searched but not read). The names are handed to `visit` one by one.
template <class Visit>
bool for_each_entry(int directory, int& error, Visit&& visit);

// This run made or removed an entry of a held directory: its listing, if
// taken, follows.
void note_entry_made(int directory, std::string_view name);
void note_entry_removed(int directory, std::string_view name);

// The working directory's name from the root, as held ("/home/u/work");
// 0, or the errno of a working directory that cannot be opened or named.
int working_directory(std::string& path);

// Lets go of every held directory; the next name takes the working
// directory anew.
void release_held_directories();

// The full path name's components from the root, separated by "/", with no
// case resolution ("C:\WORK\A" gives "/WORK/A", "C:\A|5CB" gives "/A\B").
std::string plain_host_path(std::string_view full_path);

// A host name as it stands in a full path name: "/" becomes "\", a "\" or
// "|" becomes "|5C" or "|7C", every other byte stays.
std::string dos_path_text(std::string_view host_name);

// --- Implementation of for_each_entry ----------------------------------

namespace detail {
// The run's listing of a held directory: names separated by NUL, a removed
// one marked by a leading "/"; nullptr when it may not be listed.
const std::string* directory_listing(int directory, int& error);
}  // namespace detail

template <class Visit>
bool for_each_entry(int directory, int& error, Visit&& visit) {
    const std::string* names = detail::directory_listing(directory, error);
    if (names == nullptr) return false;
    std::size_t at = 0;
    while (at < names->size()) {
        const std::size_t end = names->find('\0', at);
        const std::string_view name(names->data() + at, end - at);
        if (!name.empty() && name[0] != '/') visit(name);
        at = end + 1;
    }
    return true;
}

}  // namespace korvel::platform
