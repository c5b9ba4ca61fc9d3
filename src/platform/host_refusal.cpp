// The host's error numbers in the terms of the DOS file services.

#include <cerrno>

#include "platform/file_system.hpp"

namespace korvel::platform {
namespace {

HostReply code(int dos_code, int extended = 0) {
    HostReply reply;
    reply.code = dos_code;
    reply.extended = extended;
    return reply;
}

// A failure of the disk itself, which DOS reports through its
// critical-error callback from inside the call.
HostReply critical_on_disk(int failure_code) {
    HostReply reply;
    reply.critical.reported = true;
    reply.critical.code = failure_code;
    reply.critical.disk = true;
    return reply;
}

// A write that found no room: the count it wrote, none.
HostReply nothing_written() { return HostReply{}; }

}  // namespace

HostReply host_refusal(int error, HostCall call) {
    switch (error) {
    case ENOENT:
        return code(dos::kNoSuchFile);
    case ENOTDIR:
    case ELOOP:
        return code(dos::kPathNotFound);
    case EMFILE:
    case ENFILE:
        return code(dos::kNoHandleLeft);
    case EACCES:
    case EPERM:
    case EISDIR:
        return code(dos::kAccessDenied);
    case EBUSY:
    case ETXTBSY:
    case EEXIST:  // a create meets an entry another process made meanwhile
        return code(dos::kAccessDenied, dos::kSharingViolation);
    case EAGAIN:  // EWOULDBLOCK: a lock another holds
        return code(dos::kAccessDenied, dos::kLockViolation);
    case ENOSPC:
    case EDQUOT:
        if (call == HostCall::write) return nothing_written();
        if (call == HostCall::create) return code(dos::kAccessDenied, dos::kNoDirectoryEntry);
        return code(dos::kGeneralFailure);
    case EFBIG:
        if (call == HostCall::write) return nothing_written();
        return code(dos::kGeneralFailure);
    case EROFS:
        return critical_on_disk(critical::kWriteProtected);
    case EIO:
        return critical_on_disk(critical::kGeneralFailure);
    case ENXIO:
    case ENODEV:
        return critical_on_disk(critical::kUnknownUnit);
    case ENAMETOOLONG:
        return code(dos::kNameTooLong);
    case EBADF:
        return code(dos::kInvalidHandle);
    default:
        return code(dos::kGeneralFailure);
    }
}

}  // namespace korvel::platform
