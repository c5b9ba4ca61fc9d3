#pragma once
// Documents, directories and drives of the host, offered the way the DOS file
// handle services offer them: every call answers with a result or a refusal
// in the DOS error codes, and never raises. The text-file layer turns
// refusals into run-time errors; the host's own error numbers never leave
// this layer (host_refusal maps them).
//
// Names handed to these calls are full path names ("C:\WORK\DOC5.MTH", with
// "\" or "/" between components). The host has one drive, C:, whose root is
// the host's root. Host names are case-sensitive and DOS names are not: a
// component with no exact entry is matched without regard to the case of
// the letters a to z among its directory's entries (the exact entry wins,
// else the first match in byte order). The host reaches every name through
// directories it holds open for the run (host_paths.hpp), so a directory
// renamed or replaced during the run does not move its calls elsewhere.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

// Longest path the host takes, its closing NUL included.
inline constexpr int kHostPathLimit = PATH_MAX;

// The one drive of the host.
inline constexpr char kHostDrive = 'C';

enum class Access { read, write, read_write };
enum class From { start, end };

// A failure that the system reports through its critical-error callback
// from inside a failing call (a disk or device that fails), in the terms of
// that callback.
struct CriticalError {
    bool reported = false;        // false: no critical error
    int code = 0;                 // failure code: 0 write-protected, 1 unknown unit, 2 not ready,
                                  // 7 unknown media, 9 out of paper, 10 write fault, 12 general failure
    bool disk = true;             // the system reports it as a disk failure
    std::uint16_t attributes = 0; // attribute word of the failing device's header
    int extended = 0;             // the extended error the system gives for it (0x20 sharing,
                                  // 0x21 lock violation)
};

// Failure codes of the critical-error callback.
namespace critical {
inline constexpr int kWriteProtected = 0;
inline constexpr int kUnknownUnit = 1;
inline constexpr int kNotReady = 2;
inline constexpr int kUnknownMedia = 7;
inline constexpr int kOutOfPaper = 9;
inline constexpr int kWriteFault = 10;
inline constexpr int kGeneralFailure = 12;
}  // namespace critical

// The host's file calls, one name for each: the seam below, the fakes of the
// tests and the mapping of refusals all speak of them by these names.
enum class HostCall {
    open,
    create,
    close,
    read,
    write,
    seek,
    remove,
    device_information,
    set_device_information,
    find_first,
    find_next,
    current_directory,
    identity,
    lock,
};
inline constexpr int kHostCalls = 14;

// The DOS error codes of a refused call, and the extended errors that tell
// some refusals apart.
namespace dos {
inline constexpr int kNoSuchFile = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kNoHandleLeft = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kGeneralFailure = 0x1F;
// Not a DOS code: a name longer than the host takes, which DOS names never
// are (the full path name is refused first).
inline constexpr int kNameTooLong = 0x100;

inline constexpr int kSharingViolation = 0x20;
inline constexpr int kLockViolation = 0x21;
inline constexpr int kNoDirectoryEntry = 0x52;
}  // namespace dos

// What a call gives back. A write the disk has no room for is no refusal: it
// answers with the count it wrote, short of the count asked.
struct HostReply {
    long long value = 0;     // the handle, the byte count, the file position
    int code = 0;            // 0, or the DOS error code of the refusal
    int extended = 0;        // the extended error of the refusal, 0 when it tells nothing more
    CriticalError critical;  // a critical error reported from inside the call

    bool ok() const { return code == 0 && !critical.reported; }
    bool sharing_or_lock() const {
        return extended == dos::kSharingViolation || extended == dos::kLockViolation;
    }
};

// The reply to a call that the host refused with the error number `error`:
// the one mapping of the host's error numbers onto DOS codes, extended
// errors and critical errors.
HostReply host_refusal(int error, HostCall call);

// Which file an open handle holds, whatever the name it was opened by: two
// handles on one document (through two names of it, or one name twice) have
// the same identity. Devices have none.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known = false;        // false: a device, or nothing could be learnt
    unsigned permissions = 0;  // the document's read and write bits (user, group, other)
};

// The permissions of a document made new where none was open for reading:
// its owner's alone.
inline constexpr unsigned kPrivatePermissions = 0600;
// Those of a document made new beside a device: everyone's, as the umask leaves them.
inline constexpr unsigned kOpenPermissions = 0666;

// Whether two identities are known and name one document.
inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// Device information of a handle: this bit is set for a character device.
inline constexpr unsigned kCharacterDevice = 0x80;
// Set in the device information written back to put a device in raw mode.
inline constexpr unsigned kRawMode = 0x20;

// The transfer area of a directory search: the name found, and where the
// search stands.
struct SearchArea {
    std::string name;                  // the entry found, as a full path name writes it
    std::vector<std::string> pending;  // entries found but not yet reported
};

struct FileSystem {
    virtual ~FileSystem() = default;

    // Opens a document with the given access; the handle. A directory is
    // refused (access denied) whatever the access. Nothing is ever written
    // through a link: with write access, a name that is a symbolic link
    // (dangling or not), or a regular file with more than one name (hard
    // links), is refused as access denied, and nothing is changed. Reading
    // follows symbolic links.
    virtual HostReply open(std::string_view path, Access access) = 0;

    // Creates a new normal file of 0 bytes and opens it for reading and
    // writing; the handle, the only way into the file that korvel writes
    // through. An entry of that name that is there after all (another
    // process made it since it was found missing, or a link) is left as it
    // is and refused: access denied, as a sharing violation. The file gets
    // everyone's read and write bits, as the umask leaves them.
    virtual HostReply create(std::string_view path) = 0;

    // The same, the file getting only the read and write bits `permissions`
    // (as the umask leaves them). A file system without modes ignores them.
    virtual HostReply create_with_permissions(std::string_view path, unsigned /*permissions*/) {
        return create(path);
    }

    virtual HostReply close(int handle) = 0;

    // Reads up to n bytes: the count, 0 at the end.
    virtual HostReply read(int handle, void* buffer, std::size_t n) = 0;

    // Writes n bytes: the count. A count below n means the disk took no more.
    virtual HostReply write(int handle, const void* buffer, std::size_t n) = 0;

    // Moves the file pointer; the new position from the start.
    virtual HostReply seek(int handle, long long offset, From from) = 0;

    // Deletes a file: the entry itself, never what a symbolic link leads to.
    // A document that another process holds locked is refused (access
    // denied, as a sharing violation) and kept.
    virtual HostReply remove(std::string_view path) = 0;

    // The device information of a handle (kCharacterDevice for a device).
    virtual HostReply device_information(int handle) = 0;
    virtual HostReply set_device_information(int handle, unsigned information) = 0;

    // Directory search: the last component of `pattern` may hold "*" and
    // "?", matched on each entry's name part and extension separately. Only
    // normal files match. No such file when nothing (more) matches.
    virtual HostReply find_first(std::string_view pattern, SearchArea& area) = 0;
    virtual HostReply find_next(SearchArea& area) = 0;

    // The drive of a name without a drive letter.
    virtual char current_drive() = 0;

    // Whether the drive of this letter (a capital) exists.
    virtual bool drive_exists(char drive) = 0;

    // The current directory of a drive: the path from its root, without a
    // leading separator, components separated by "\" ("" at the root). Its
    // bytes map back onto the host's exactly (see host_paths.hpp): a "\" or
    // "|" within a component is written as "|5C" or "|7C".
    virtual HostReply current_directory(char drive, std::string& directory) = 0;

    // The identity of the document an open handle holds. A file system that
    // cannot tell gives none (documents are then told apart by name alone).
    virtual FileIdentity identity(int /*handle*/) { return {}; }

    // Takes the advisory locks of the document an open handle holds, shared
    // (reading) or exclusive (writing), without waiting: a whole-file lock
    // and a lock of every byte of it, seen by the programs that use either
    // kind. They last until the handle is closed. A conflicting lock that
    // another holds is refused: access denied, as a lock violation. Devices
    // take no lock. A file system without locks grants every one.
    virtual HostReply lock(int /*handle*/, bool /*exclusive*/) { return {}; }

    // Holds back the signals that would end the process (SIGKILL cannot be
    // held) until the matching release; one that arrives meanwhile takes
    // effect then. Holds nest.
    virtual void hold_ending_signals() {}
    virtual void release_ending_signals() {}
};

FileSystem& host_file_system();

}  // namespace korvel::platform
