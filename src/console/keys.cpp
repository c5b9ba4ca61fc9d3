/*
 * Sorts single bytes into text and named keys. key_from_byte asks is_text_byte first, so its
 * switch sees only the control bytes that are not text.
 */
#include "console/keys.hpp"

namespace korvel::console {

bool is_text_byte(unsigned char byte) {
    // This takes in 127, so a redirected byte 127 is text; from the keyboard, decode_key turns it
    // into Backspace before key_from_byte is reached.
    if (byte >= 32) return true;
    switch (byte) {
        case 1: case 4: case 15: case 16: case 17: case 19:
        case 22: case 23: case 24: case 25: case 26:
            return true;
        default:
            return false;
    }
}

Key key_from_byte(unsigned char byte) {
    if (is_text_byte(byte)) return text_key(byte);
    switch (byte) {
        case 13: return named_key(KeyName::enter);
        case 3: return named_key(KeyName::break_key);
        case 21: return named_key(KeyName::esc);
        // decode_key handles 27 itself, since there it may begin a sequence; here it is a whole
        // key.
        case 27: return named_key(KeyName::esc);  // the code the Esc key itself gives
        case 5: return named_key(KeyName::ctrl_end);
        case 11: return named_key(KeyName::home);
        case 14: return named_key(KeyName::end);
        case 29: return named_key(KeyName::left);
        case 28: return named_key(KeyName::right);
        case 2: return named_key(KeyName::ctrl_left);
        case 6: return named_key(KeyName::ctrl_right);
        case 10: return named_key(KeyName::ctrl_j);
        case 8: return named_key(KeyName::backspace);
        case 9: return named_key(KeyName::tab);
        case 18: return named_key(KeyName::ins);
        case 20: return named_key(KeyName::ctrl_t);
        default: return named_key(KeyName::bell);  // 0, 7, 12, 30, 31
    }
}

}  // namespace korvel::console
