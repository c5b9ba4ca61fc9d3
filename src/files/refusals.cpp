#include "files/refusals.hpp"

#include <cerrno>

#include "frame/critical_error.hpp"
#include "frame/error_numbers.hpp"
#include "frame/raise.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::files {
namespace {

[[noreturn]] void raise_critical(const platform::CriticalError& failure) {
    frame::raise_error(frame::critical_error_number(failure, platform::streams().version()));
}

[[noreturn]] void raise_critical(int code) {
    platform::CriticalError failure;
    failure.reported = true;
    failure.code = code;
    raise_critical(failure);
}

}  // namespace

Refusal refusal_of(const platform::Answer& answer, Call call) {
    if (answer.critical.reported) raise_critical(answer.critical);
    switch (answer.error) {
    case ENOENT:
        return {answer.missing_directory ? dos::kPathNotFound : dos::kNoSuchFile};
    case ENOTDIR:
    case ELOOP:
        return {dos::kPathNotFound};
    case EMFILE:
    case ENFILE:
        return {dos::kNoHandleLeft};
    case EACCES:
    case EPERM:
    case EISDIR:
        return {dos::kAccessDenied};
    case EBUSY:
    case ETXTBSY:
        return {dos::kAccessDenied, dos::kSharingViolation};
    case EAGAIN:
        return {dos::kAccessDenied, dos::kLockViolation};
    case ENOSPC:
    case EDQUOT:
        if (call == Call::write) return {0, 0, true};
        if (call == Call::create) return {dos::kAccessDenied, dos::kNoDirectoryEntry};
        return {dos::kGeneralFailure};
    case EFBIG:
        if (call == Call::write) return {0, 0, true};
        return {dos::kGeneralFailure};
    case EROFS:
        raise_critical(platform::critical::kWriteProtected);
    case EIO:
        raise_critical(platform::critical::kGeneralFailure);
    case ENXIO:
    case ENODEV:
        raise_critical(platform::critical::kUnknownUnit);
    case ENAMETOOLONG:
        frame::raise_error(errors::kBadFileName);
    case EBADF:
        return {dos::kInvalidHandle};
    default:
        return {dos::kGeneralFailure};
    }
}

}  // namespace korvel::files
