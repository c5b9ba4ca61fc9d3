#pragma once
// What has to be put back on the terminal when the run ends or stops, kept
// where a signal handler can reach it: the terminal modes found at start, the
// key mode of the run, the screen and the bytes it is sent last. Everything
// here that a handler calls uses only calls that are safe inside a signal
// handler, and never blocks: the screen bytes go out through a descriptor of
// their own that does not wait (output stopped by XOFF, a full link) and are
// given up after a short bound.

#include <string_view>

#include <termios.h>

namespace korvel::platform {

// Slots for saved modes, put back in the reverse order: the keyboard's for
// the whole run, the screen's when it is not the keyboard's terminal (its
// echo off for the whole run), and a short-lived one while the cursor
// position is asked on a terminal that is not the keyboard's.
enum class ModesSlot { keys = 0, screen = 1, brief = 2 };

void keep_modes(ModesSlot slot, int fd, const termios& modes);
void forget_modes(ModesSlot slot);

// The modes of a slot's terminal while korvel has it, taken again after a
// stop (the keyboard's key mode, the screen's echo off).
void keep_run_mode(ModesSlot slot, const termios& modes);

// The screen: the descriptor the run writes to and, when it could be opened,
// one of the same terminal that does not wait (-1: none). -1, -1 forgets it.
void keep_screen(int fd, int nonblocking_fd);
// Replaces the bytes the screen is sent when the terminal is put back.
void keep_restore_bytes(std::string_view bytes);

// Sends the restore bytes to the screen, then puts back every saved mode;
// afterwards nothing is kept. Only from the terminal's foreground: in the
// background the terminal is the shell's, and its modes and screen are left
// as they are. Output stopped by XOFF (Ctrl+S) is started again first, so
// that the restore bytes reach the screen. Safe inside a signal handler.
void put_back_terminal();

// The same for a stop: everything stays kept, so that the run can take the
// terminal again when it goes on. Safe inside a signal handler.
void put_back_terminal_for_stop();

// After a stop: the run's modes again, when korvel's process group is the
// terminal's foreground group. True when the screen (or the keyboard) is
// korvel's again. Safe inside a signal handler.
bool take_terminal_again();

// Whether korvel's process group is the foreground group of fd's terminal.
// Safe inside a signal handler.
bool terminal_in_foreground(int fd);

}  // namespace korvel::platform
