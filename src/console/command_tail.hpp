#pragma once
#include "strings/byte_string.hpp"

namespace korvel::console {

// The command tail: leading blanks skipped, the bytes up to the first CR or
// NUL, a..z raised to capitals. Every call gives the same result.
strings::Str command_tail();

}  // namespace korvel::console
