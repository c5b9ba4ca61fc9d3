#pragma once
// The refusals of the system in the terms in which the layer's tables are
// written: the DOS error code of the refused call and its extended error.
// Every host errno reaches the layer's error numbers through refusal_of.

#include "platform/file_system.hpp"

namespace korvel::files {

// Error codes of a refused call.
namespace dos {
inline constexpr int kNoSuchFile = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kNoHandleLeft = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kGeneralFailure = 31;

// Extended errors.
inline constexpr int kSharingViolation = 0x20;
inline constexpr int kLockViolation = 0x21;
inline constexpr int kNoDirectoryEntry = 0x52;
}  // namespace dos

// The call that was refused; some errnos mean different things for each.
enum class Call { open, create, close, read, write, seek, remove, search, device_information, current_directory };

struct Refusal {
    int code = 0;            // one of dos::k...
    int extended = 0;        // the extended error, 0 for "other"
    bool disk_full = false;  // a write the disk had no room for: a short write of 0 bytes

    bool sharing_or_lock() const { return extended == dos::kSharingViolation || extended == dos::kLockViolation; }
};

// What the system answers to a refused call. A critical error never comes
// back as a refusal: the critical-error handler gives its error number and
// raises it from here, and so is a name too long for the host raised (64).
// The caller's RAII guards close and release a channel being opened or
// closed on the way out.
Refusal refusal_of(const platform::Answer& answer, Call call);

}  // namespace korvel::files
