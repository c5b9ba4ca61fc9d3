#pragma once
// What has to be put back on the terminal when the run ends, kept where a
// fatal-signal handler can reach it: the terminal modes found at start, the
// screen and the bytes it is sent last. put_back_terminal only uses calls that
// are safe inside a signal handler.

#include <string_view>

#include <csignal>

#include <termios.h>

namespace korvel::platform {

// Slots for saved modes: the keyboard's for the whole run, and a short-lived
// one while the cursor position is asked on a terminal that is not the
// keyboard's.
enum class ModesSlot { keys = 0, brief = 1 };

void keep_modes(ModesSlot slot, int fd, const termios& modes);
void forget_modes(ModesSlot slot);

void keep_screen(int fd);
// Replaces the bytes the screen is sent when the terminal is put back.
void keep_restore_bytes(std::string_view bytes);

// Sends the restore bytes to the screen, then puts back every saved mode;
// afterwards nothing is kept. Safe inside a signal handler.
void put_back_terminal();

// TERM, HUP and QUIT put the terminal back first and then end the process by
// the same signal. A signal ignored at start stays ignored.
void catch_fatal_signals();
void release_fatal_signals();

// Holds off the fatal signals while the main flow puts the terminal back.
class FatalSignalsHeld {
public:
    FatalSignalsHeld();
    ~FatalSignalsHeld();
    FatalSignalsHeld(const FatalSignalsHeld&) = delete;
    FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace korvel::platform
