/*
 * Each raise throws by value; an error also copies the current call site.
 */
#include "errors/raise.hpp"

namespace korvel::errors {

void raise_error(int number) { throw RunError{number, current_call_site()}; }

void raise_end() { throw ProgramEnd{false}; }

void raise_break() { throw ProgramEnd{true}; }

}  // namespace korvel::errors
