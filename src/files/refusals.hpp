#pragma once
// The system's refusals as error numbers. The host answers in DOS codes and
// extended errors; each operation has its own table from a code to its
// error number, and these functions add what no such table words.

#include <initializer_list>

#include "platform/file_system.hpp"

namespace korvel::files {

// The error number of a refused call: the critical-error table's number for
// a critical error reported from inside the call, 64 "Bad file name" for a
// name longer than the host takes, and otherwise `ordinary`, the number the
// caller's own table gives for the reply's code.
int refusal_number(const platform::HostReply& reply, int ordinary);

// Whether refusal_number decides the number without the caller's table.
bool beyond_table(const platform::HostReply& reply);

// A refusal whose cause the extended error tells: 70 "Permission denied"
// for a sharing or lock violation, else 75 "Path/File access error".
int denied_number(const platform::HostReply& reply);

// Stands in a table for denied_number's answer.
inline constexpr int kDenied = -1;

// One row of an operation's table: a DOS code (and, when not 0, the
// extended error that must come with it) and the error number it gives.
struct CodeRow {
    int code;
    int extended;
    int number;  // or kDenied
};

// The error number of a refused call by the operation's table: the first
// row that matches the reply, else `otherwise` (either may be kDenied);
// through refusal_number, so critical errors and names too long come first.
int table_number(const platform::HostReply& reply, std::initializer_list<CodeRow> table, int otherwise);

// The number of a refused read, write, seek or close: 70 for a sharing or
// lock violation, else 75; 57 on a character device.
int transfer_error(const platform::HostReply& reply, bool character_device);

}  // namespace korvel::files
