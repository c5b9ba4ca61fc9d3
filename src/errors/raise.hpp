#pragma once
// Raising a run-time error, and the two other ends of a run. The failing
// operation is abandoned where it stands: the raise throws, the stack
// unwinds to the frame (so every destructor on the way runs), and the frame
// writes the report (or "*Break*") and ends the process.

#include "errors/call_site.hpp"

namespace korvel::errors {

// Thrown by raise_error; caught only by the frame (and by the prompt, which
// turns a failure to store its answer into a new attempt).
// It carries the call site in effect where the error was raised.
struct RunError {
    int number;
    CallSite site;
};

// Thrown by raise_end and raise_break; caught only by the frame.
struct ProgramEnd {
    bool is_break;
};

// A run-time error at the current call site.
[[noreturn]] void raise_error(int number);

// The normal end of the run.
[[noreturn]] void raise_end();

// The break key read at a prompt (whose keyboard was already flushed).
[[noreturn]] void raise_break();

}  // namespace korvel::errors
