#pragma once
// The process: start-up, one run of the converter, and the three ends.

#include "errors/call_site.hpp"

namespace korvel::frame {

// The end-of-run close that the text-file layer supplies; the ending calls
// it first. It may raise run-time errors of its own, each reported in turn,
// showing the given call site.
struct EndOfRunClose {
    void (*close)() = nullptr;
    errors::CallSite site{errors::kConverterSegment, 0};
};

// Runs the whole program around one run of the converter and gives the
// exit status.
int run_program(void (*converter)(), EndOfRunClose close);

// The normal end: writes nothing, never waits, exit status 0.
[[noreturn]] void end_program();

// The third end, on the break key at a prompt, is raised by the prompt
// itself (errors::raise_break): "*Break*", the key wait when neither console
// side is redirected, exit status 0.

}  // namespace korvel::frame
