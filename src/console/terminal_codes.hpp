#pragma once
// The xterm/VT control sequences the screen is drawn with, appended to the
// buffer of one redraw.

#include <string>

namespace korvel::console {

inline void append_number(std::string& out, int n) { out += std::to_string(n); }

// Cursor to a row and column, both from 1.
inline void code_move(std::string& out, int row, int column) {
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, column);
    out += 'H';
}

// Scroll region rows top..bottom; the terminal moves its cursor home.
inline void code_scroll_region(std::string& out, int top, int bottom) {
    out += "\x1b[";
    append_number(out, top);
    out += ';';
    append_number(out, bottom);
    out += 'r';
}
inline void code_whole_screen_region(std::string& out) { out += "\x1b[r"; }

inline void code_erase_row(std::string& out) { out += "\x1b[2K"; }
inline void code_reverse(std::string& out, bool on) { out += on ? "\x1b[7m" : "\x1b[27m"; }

// Cursor shapes: a blinking block while inserting, a blinking underline while
// overwriting, and the terminal's own shape.
inline void code_cursor_shape(std::string& out, bool insert) { out += insert ? "\x1b[1 q" : "\x1b[3 q"; }
inline void code_default_cursor_shape(std::string& out) { out += "\x1b[0 q"; }

// Cancels a control sequence that a write cut short.
inline void code_cancel(std::string& out) { out += '\x18'; }

}  // namespace korvel::console
