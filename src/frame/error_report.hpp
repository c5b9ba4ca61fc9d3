#pragma once
#include <string>

#include "errors/raise.hpp"

namespace korvel::frame {

using errors::RunError;

// Module name field of the report: the name and two blanks, 8 characters.
inline constexpr char kModuleNameField[] = "KORVEL  ";

// The bytes of the error report for an error raised at a call site:
// CR LF, the text, " in ", "module ", the name field, " at address ",
// XXXX:XXXX, CR LF.
std::string error_report(const RunError& error);

// Writes it to standard output by direct console output.
void write_error_report(const RunError& error);

}  // namespace korvel::frame
