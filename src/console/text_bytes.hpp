#pragma once
// What each byte of console text does, the same on every screen: the screen
// that addresses the cursor and the plain one differ only in how they show
// it.

namespace korvel::console {

inline constexpr int kTabStop = 8;

// A byte of a console line (write_console_line, the prompt).
enum class TextByte { bell, tab, line_end, window_home, clear_window, right, left, up, down, shown };

inline TextByte text_byte(unsigned char byte) {
    switch (byte) {
        case 7: return TextByte::bell;
        case 9: return TextByte::tab;
        case 10: case 13: return TextByte::line_end;
        case 11: return TextByte::window_home;
        case 12: return TextByte::clear_window;
        case 28: return TextByte::right;
        case 29: return TextByte::left;
        case 30: return TextByte::up;
        case 31: return TextByte::down;
        default: return TextByte::shown;
    }
}

// A byte of direct console output (the error report, the key wait): CR and
// LF as a teletype.
enum class DirectByte { bell, carriage_return, line_feed, shown };

inline DirectByte direct_byte(unsigned char byte) {
    switch (byte) {
        case 7: return DirectByte::bell;
        case 13: return DirectByte::carriage_return;
        case 10: return DirectByte::line_feed;
        default: return DirectByte::shown;
    }
}

// A tab shows one blank, then more while the cursor (1-based, after the
// blank just shown) has not reached a column of the form 8k + 1 in the row.
inline bool tab_goes_on(int column, int columns) { return (column - 1) % kTabStop != 0 && column <= columns; }

}  // namespace korvel::console
