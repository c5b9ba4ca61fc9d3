#pragma once
// Documents, directories and drives of the host, offered the way the DOS file
// handle services offer them: every call answers with a result or a refusal,
// and never raises. The text-file layer turns refusals into run-time errors.
//
// Names handed to these calls are full path names ("C:\WORK\DOC5.MTH", with
// "\" or "/" between components). The host has one drive, C:, whose root is
// the host's root. Host names are case-sensitive and DOS names are not: a
// component with no exact entry is matched without regard to the case of
// the letters a to z among its directory's entries (the exact entry wins,
// else the first match in byte order).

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

// What a call gives back.
struct Answer {
    long long value = 0;             // the handle, the byte count, the file position
    int error = 0;                   // 0, or the host's errno for the refusal
    bool missing_directory = false;  // ENOENT: a directory on the way is missing, not the entry
    CriticalError critical;          // a critical error reported from inside the call

    bool ok() const { return error == 0 && !critical.reported; }
};

// Device information of a handle: this bit is set for a character device.
inline constexpr unsigned kCharacterDevice = 0x80;
// Set in the device information written back to put a device in raw mode.
inline constexpr unsigned kRawMode = 0x20;

// The transfer area of a directory search: the name found, and where the
// search stands.
struct SearchArea {
    std::string name;                  // the entry found, as it stands on the host
    std::vector<std::string> pending;  // entries found but not yet reported
};

struct FileSystem {
    virtual ~FileSystem() = default;

    // Opens a document with the given access; the handle. A directory is
    // refused (EISDIR) whatever the access.
    virtual Answer open(std::string_view path, Access access) = 0;

    // Creates a normal file of 0 bytes (an existing one is emptied) and opens
    // it for reading and writing; the handle.
    virtual Answer create(std::string_view path) = 0;

    virtual Answer close(int handle) = 0;

    // Reads up to n bytes: the count, 0 at the end.
    virtual Answer read(int handle, void* buffer, std::size_t n) = 0;

    // Writes n bytes: the count. A count below n means the disk took no more.
    virtual Answer write(int handle, const void* buffer, std::size_t n) = 0;

    // Moves the file pointer; the new position from the start.
    virtual Answer seek(int handle, long long offset, From from) = 0;

    // Deletes a file.
    virtual Answer remove(std::string_view path) = 0;

    // The device information of a handle (kCharacterDevice for a device).
    virtual Answer device_information(int handle) = 0;
    virtual Answer set_device_information(int handle, unsigned information) = 0;

    // Directory search: the last component of `pattern` may hold "*" and
    // "?", matched on each entry's name part and extension separately. Only
    // normal files match. ENOENT when nothing (more) matches.
    virtual Answer find_first(std::string_view pattern, SearchArea& area) = 0;
    virtual Answer find_next(SearchArea& area) = 0;

    // The drive of a name without a drive letter.
    virtual char current_drive() = 0;

    // Whether the drive of this letter (a capital) exists.
    virtual bool drive_exists(char drive) = 0;

    // The current directory of a drive: the path from its root, without a
    // leading separator, components separated by "\" ("" at the root).
    virtual Answer current_directory(char drive, std::string& directory) = 0;
};

FileSystem& host_file_system();

}  // namespace korvel::platform
