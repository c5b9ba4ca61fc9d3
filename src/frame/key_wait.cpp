/*
 * Prompts and blocks until a key arrives; the flush after the pause keeps earlier typing from
 * ending the wait.
 */
#include "frame/key_wait.hpp"

#include "console/console_output.hpp"
#include "console/keyboard.hpp"

namespace korvel::frame {

void key_wait() {
    console::write_direct("\r\nHit any key to return to system");
    console::keyboard_pause();
    console::keyboard_flush();
    console::keyboard_wait_any_key();
    console::keyboard_flush();
    console::write_direct("\r\n");
}

}  // namespace korvel::frame
