#pragma once
// The critical-error handler: a disk or device that fails inside a file
// operation is never put to the user as a question. The operation is
// abandoned and the failure becomes the error number of this table.

#include "platform/file_system.hpp"

namespace korvel::errors {

// The error number for a critical error reported on a system of the given
// version (major * 100 + minor). The first row of the table that applies
// decides.
int critical_error_number(const platform::CriticalError& failure, unsigned system_version);

}  // namespace korvel::errors
