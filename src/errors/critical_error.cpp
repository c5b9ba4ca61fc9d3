#include "errors/critical_error.hpp"

#include "errors/error_numbers.hpp"

namespace korvel::errors {
namespace {

constexpr unsigned kExtendedErrorVersion = 300;  // the extended error can be asked from 3.0 on
constexpr int kSharingViolation = 0x20;
constexpr int kLockViolation = 0x21;
constexpr unsigned kAttributeBit7 = 0x80;

// A failure that the system does not report as a disk failure, on a device
// whose header has attribute bit 7 clear.
bool on_character_device(const platform::CriticalError& failure) {
    return !failure.disk && (failure.attributes & kAttributeBit7) == 0;
}

}  // namespace

int critical_error_number(const platform::CriticalError& failure, unsigned system_version) {
    namespace code = platform::critical;
    if (system_version >= kExtendedErrorVersion &&
        (failure.extended == kSharingViolation || failure.extended == kLockViolation)) {
        return kPermissionDenied;
    }
    // A write-protected disk: the disk would be reset first; the host keeps
    // no disk buffers that such a reset would drop.
    if (failure.code == code::kWriteProtected) return kPermissionDenied;
    if (failure.code == code::kUnknownUnit) return kDeviceUnavailable;
    if (failure.code == code::kOutOfPaper) return kOutOfPaper;
    if (failure.code == code::kWriteFault) return kDeviceFault;
    const bool device = on_character_device(failure);
    if (device && failure.code == code::kNotReady) return kDeviceTimeout;
    if (!device && failure.code == code::kNotReady) return kDiskNotReady;
    if (!device && failure.code == code::kUnknownMedia) return kDiskMediaError;
    return kDeviceIoError;
}

}  // namespace korvel::errors
