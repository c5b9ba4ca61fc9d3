#pragma once
// SIGINT and SIGTERM in korvel-all: noted, never acted on at once. They are
// held off except while korvel-all waits (ppoll with `waiting_mask`), so a
// note is never missed between a test and the wait. A signal that was
// ignored when korvel-all started stays ignored.

#include <csignal>

namespace korvel::batch {

void catch_interrupts();

// The mask to wait under: the held signals let through.
const sigset_t* waiting_mask();

// The first signal noted, or 0.
int interrupt_signal();

// Ends the process by the signal itself (its default action), so that the
// caller sees the interruption as a shell expects to (exit status 128 + n).
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace korvel::batch
