/*
 * Ranks the reasons for a refusal: a critical error first, then a name too long, then the caller's
 * own number.
 */
#include "files/refusals.hpp"

#include "errors/critical_error.hpp"
#include "errors/error_numbers.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::files {

// Must test the same conditions as refusal_number, or callers would act on a code that it
// overrides.
bool beyond_table(const platform::HostReply& reply) {
    return reply.critical.reported || reply.code == platform::dos::kNameTooLong;
}

int refusal_number(const platform::HostReply& reply, int ordinary) {
    if (reply.critical.reported) return errors::critical_error_number(reply.critical, platform::streams().version());
    if (reply.code == platform::dos::kNameTooLong) return errors::kBadFileName;
    return ordinary;
}

int transfer_error(const platform::HostReply& reply, bool character_device) {
    int ordinary = errors::kPathFileAccessError;
    // Tested first, so a sharing violation on a device still gives the device error.
    if (character_device) {
        ordinary = errors::kDeviceIoError;
    } else if (reply.sharing_or_lock()) {
        ordinary = errors::kPermissionDenied;
    }
    return refusal_number(reply, ordinary);
}

}  // namespace korvel::files
