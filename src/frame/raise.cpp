/*
 * Throws the error number with the call site read at that moment.
 */
#include "frame/raise.hpp"

namespace korvel::frame {

void raise_error(int number) { throw RunError{number, current_call_site()}; }

}  // namespace korvel::frame
