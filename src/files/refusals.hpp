#pragma once
// The system's refusals as error numbers. The host answers in DOS codes and
// extended errors; each operation's own table turns a code into its error
// number, and these functions add what no such table words.

#include "platform/file_system.hpp"

namespace korvel::files {

// The error number of a refused call: the critical-error table's number for
// a critical error reported from inside the call, 64 "Bad file name" for a
// name longer than the host takes, and otherwise `ordinary`, the number the
// caller's own table gives for the reply's code.
int refusal_number(const platform::HostReply& reply, int ordinary);

// Whether refusal_number decides the number without the caller's table.
bool beyond_table(const platform::HostReply& reply);

// The number of a refused read, write, seek or close: 70 for a sharing or
// lock violation, else 75; 57 on a character device.
int transfer_error(const platform::HostReply& reply, bool character_device);

}  // namespace korvel::files
