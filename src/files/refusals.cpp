/*
 * Turns a host reply into an error number: table_number picks a candidate from the caller's rows,
 * denied_number settles kDenied, and refusal_number overrides either for critical errors and
 * overlong names.
 */
#include "files/refusals.hpp"

#include "errors/critical_error.hpp"
#include "errors/error_numbers.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::files {

bool beyond_table(const platform::HostReply& reply) {
    return reply.critical.reported || reply.code == platform::dos::kNameTooLong;
}

int refusal_number(const platform::HostReply& reply, int ordinary) {
    if (reply.critical.reported) return errors::critical_error_number(reply.critical, platform::streams().version());
    if (reply.code == platform::dos::kNameTooLong) return errors::kBadFileName;
    return ordinary;
}

int denied_number(const platform::HostReply& reply) {
    return reply.sharing_or_lock() ? errors::kPermissionDenied : errors::kPathFileAccessError;
}

int table_number(const platform::HostReply& reply, std::initializer_list<CodeRow> table, int otherwise) {
    int number = otherwise;
    for (const CodeRow& row : table) {
        // A row with extended 0 matches whatever extended error came, so a narrower row for the
        // same code must stand before it, or the loop never reaches it.
        if (row.code == reply.code && (row.extended == 0 || row.extended == reply.extended)) {
            number = row.number;
            break;
        }
    }
    // With an empty table and `otherwise` kDenied, an ordinary sharing violation becomes 70 here
    // instead of leaving as -1.
    return refusal_number(reply, number == kDenied ? denied_number(reply) : number);
}

int transfer_error(const platform::HostReply& reply, bool character_device) {
    return refusal_number(reply, character_device ? errors::kDeviceIoError : denied_number(reply));
}

}  // namespace korvel::files
