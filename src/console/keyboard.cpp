// Placeholder keyboard: reads keys as bytes of standard input until the
// terminal keyboard is in place.
#include "console/keyboard.hpp"

#include "frame/error_numbers.hpp"
#include "frame/raise.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::console {

void keyboard_start() {}
void keyboard_stop() {}
bool keyboard_key_waiting() { return true; }
Key keyboard_read_key() {
    unsigned char byte = 0;
    if (platform::streams().read(platform::kStdin, &byte, 1) != 1) frame::raise_error(errors::kInputPastEndOfFile);
    return key_from_byte(byte);
}
void keyboard_flush() {}
void keyboard_pause() {}
void keyboard_wait_any_key() {
    unsigned char byte = 0;
    platform::streams().read(platform::kStdin, &byte, 1);
}

}  // namespace korvel::console
