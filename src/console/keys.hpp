#pragma once
// Keys as the line editor sees them: a text byte, or one of the named keys.
// Keys come from the keyboard (decoded by the keyboard layer) or as bytes of
// a redirected standard input (decoded by key_from_byte).

#include <cstdint>

namespace korvel::console {

enum class KeyName : std::uint8_t {
    text,        // a text byte: `byte` holds it
    enter,       // Enter, Ctrl+M
    break_key,   // Ctrl+Break, Ctrl+C
    esc,         // Esc, Ctrl+U: empty the line
    ctrl_end,    // Ctrl+End, Ctrl+E: remove from the cursor to the end
    home,        // Home, Ctrl+K
    end,         // End, Ctrl+N
    left,        // Left, Ctrl+]
    right,       // Right, Ctrl+\ (appends a blank at the end)
    ctrl_left,   // Ctrl+Left, Ctrl+B: start of the word before
    ctrl_right,  // Ctrl+Right, Ctrl+F: start of the next word
    ctrl_j,      // Ctrl+J: nothing (insert mode off)
    backspace,   // Backspace, Ctrl+H
    del,         // Del
    tab,         // Tab, Ctrl+I
    ins,         // Ins, Ctrl+R: switch insert mode
    ctrl_t,      // Ctrl+T: show or hide the function-key line
    function,    // F1..F12: nothing
    bell,        // every other key that gives no character
};

struct Key {
    KeyName name = KeyName::bell;
    unsigned char byte = 0;  // the text byte when name is text
};

inline constexpr Key text_key(unsigned char byte) { return Key{KeyName::text, byte}; }
inline constexpr Key named_key(KeyName name) { return Key{name, 0}; }

// True for the bytes that are text when they come as keys: 32..255 and the
// control bytes 1, 4, 15, 16, 17, 19 and 22..26.
bool is_text_byte(unsigned char byte);

// The key that a byte of a redirected standard input stands for.
Key key_from_byte(unsigned char byte);

}  // namespace korvel::console
