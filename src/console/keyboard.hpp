#pragma once
// The keyboard of a console standard input.

#include "console/keys.hpp"

namespace korvel::console {

// Start-up and end: the keyboard modes of the run. stop is safe to repeat.
void keyboard_start();
void keyboard_stop();

bool keyboard_key_waiting();
Key keyboard_read_key();    // waits for the next key
void keyboard_flush();      // discards every key waiting
void keyboard_pause();      // the fixed pause of the key wait
void keyboard_wait_any_key();  // one key, whatever it is, without echo

}  // namespace korvel::console
