#pragma once
// The signals of a run, installed once at its start (whatever the console
// sides), each with one call, and left in place to the end of the process
// (once the terminal is put back they have nothing left to restore):
//  - INT, PIPE and XFSZ are ignored (the interrupt key is a key of the
//    prompt, a closed output pipe and a file past the size limit give errors
//    of the calls that meet them);
//  - every other signal whose default ends the process first runs the
//    ending-signal hook (documents keep their complete lines), puts the
//    terminal back, and then ends the process by the same signal;
//  - TSTP, TTIN and TTOU put the terminal back and stop; CONT takes it
//    again; WINCH notes a new size. These two are changes of the terminal
//    that the console takes up at its next step.
// A signal ignored at start stays ignored.

#include <csignal>

#include "platform/terminal.hpp"

namespace korvel::platform {

void catch_run_signals();
// The end of the run: nothing to undo (see above).
void release_run_signals();

// Holds off the signals above (not the faults) while the main flow changes
// what their handlers use.
class RunSignalsHeld {
public:
    RunSignalsHeld();
    ~RunSignalsHeld();
    RunSignalsHeld(const RunSignalsHeld&) = delete;
    RunSignalsHeld& operator=(const RunSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// The changes since the last call, cleared.
TerminalChanges take_terminal_changes();

// A descriptor that is readable while changes wait (for a poll that waits
// for keys); -1 before catch_run_signals.
int terminal_changes_fd();

}  // namespace korvel::platform
