#pragma once
// Raising a run-time error. The failing operation is abandoned where it
// stands: raise_error throws, the stack unwinds to the frame (so every
// destructor on the way runs), and the frame writes the report and ends.

#include "frame/call_site.hpp"

namespace korvel::frame {

// Thrown by raise_error; caught only by the frame (and by the prompt, which
// turns a failure to store its answer into a new attempt).
// It carries the call site in effect where the error was raised.
struct RunError {
    int number;
    CallSite site;
};

// Thrown by end_program and break_program; caught only by the frame.
struct ProgramEnd {
    bool is_break;
};

[[noreturn]] void raise_error(int number);

}  // namespace korvel::frame
