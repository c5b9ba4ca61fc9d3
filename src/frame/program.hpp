#pragma once
// The process: start-up, one run of the converter, and the three ends.

#include "frame/call_site.hpp"

namespace korvel::frame {

// Runs the whole program around one run of the converter and gives the
// exit status.
int run_program(void (*converter)());

// The normal end: writes nothing, never waits, exit status 0.
[[noreturn]] void end_program();

// The end on the break key at a prompt: "*Break*", the key wait when neither
// console side is redirected, exit status 0.
[[noreturn]] void break_program();

// The end-of-run close that the text-file layer supplies; the ending calls
// it first. It may raise run-time errors of its own, each reported in turn.
// An error it raises shows the given call site.
using EndOfRunClose = void (*)();
void set_end_of_run_close(EndOfRunClose close, CallSite site);

}  // namespace korvel::frame
