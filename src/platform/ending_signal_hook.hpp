#pragma once
// What a signal that ends the process does before it ends it: the hook is
// called first thing in the signal's handler, before the terminal is put
// back, so that the documents being written keep every complete line handed
// to them. The hook must be safe inside a signal handler.

namespace korvel::platform {

using EndingSignalHook = void (*)() noexcept;

// Replaces the hook (nullptr: none).
void set_ending_signal_hook(EndingSignalHook hook) noexcept;

// Calls the hook, if any. Safe inside a signal handler.
void run_ending_signal_hook() noexcept;

}  // namespace korvel::platform
