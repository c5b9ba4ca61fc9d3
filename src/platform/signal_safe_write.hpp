#pragma once
// Writing from inside a signal handler, and holding signals while a buffer
// is written out so that a handler never sees a write half done.

#include <signal.h>

#include <cstddef>

namespace korvel::platform {

// Writes the n bytes to a host handle using only write(2), taking partial
// writes and interruptions in its stride; gives up at the first refusal.
// Safe inside a signal handler.
void write_from_signal_handler(int handle, const void* bytes, std::size_t n) noexcept;

// Every signal that can be held waits until the scope ends (a signal that
// arrives meanwhile is delivered then).
class SignalsHeld {
public:
    SignalsHeld() noexcept;
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace korvel::platform
