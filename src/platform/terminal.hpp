#pragma once
// The terminal of a console side: the screen that shows the console's text
// and the keyboard that types its keys. The host's own version drives a real
// terminal; the screen and keyboard layers above it only send and read bytes.

#include <string_view>

namespace korvel::platform {

struct TerminalSize {
    int rows = 0;     // 0 when the terminal does not tell
    int columns = 0;
};

struct CursorPlace {
    int row = 0;      // 1-based; 0 when the terminal gave no answer
    int column = 0;
};

// read_key_byte results that are not bytes.
inline constexpr int kNoKeyByte = -1;    // nothing arrived in time
inline constexpr int kEndOfKeys = -2;    // the terminal is gone
inline constexpr int kTerminalChanged = -3;  // see changes()

// What happened to the terminal from outside since it was last asked.
//
// The rule for changes: a change (a stop and continue, a resize) stays
// pending from the moment it happens until changes() takes it, and while it
// is pending read_key_byte gives kTerminalChanged at once, however often it
// is called. So whoever meets kTerminalChanged takes the changes itself,
// with changes(), whatever kind of screen there is (one that addresses the
// cursor, a plain one, or none at all), and then hands them to the screen;
// no screen can leave a change pending. The screen also takes them before
// each of its operations, so a change is followed before the next output.
struct TerminalChanges {
    bool continued = false;  // korvel was stopped and has the terminal again
    bool resized = false;    // the window has a new size
};

struct Terminal {
    virtual ~Terminal() = default;

    // Keys: standard input's terminal, put in key mode (no line editing, no
    // echo, no signal keys, no flow control, no CR translation) without
    // discarding what was typed ahead. The modes it found are saved once and
    // put back by restore(). False when standard input is not a terminal.
    virtual bool open_keys() = 0;

    // Screen: standard output's terminal when `stdout_console`, otherwise the
    // controlling terminal. False when there is none. A screen that is not
    // the keys' terminal has its echo off until restore(), so that keys
    // typed meanwhile wait, unshown, for whatever reads it next.
    virtual bool open_screen(bool stdout_console) = 0;

    // Rows and columns of the screen.
    virtual TerminalSize size() = 0;

    // False for a terminal that cannot address the cursor (TERM unset, empty
    // or "dumb"): it is sent no control sequences at all.
    virtual bool addresses_cursor() = 0;

    // The changes since the last call (a stop and continue, a resize),
    // cleared: the only way to take a pending change (see above).
    virtual TerminalChanges changes() = 0;

    // Asks the terminal where its cursor stands and waits about 200 ms for
    // the answer. Keys typed meanwhile are kept for read_key_byte.
    virtual CursorPlace cursor_place() = 0;

    // Sends the bytes to the screen in one write (a screen that refuses them
    // is passed over).
    virtual void write_screen(std::string_view bytes) = 0;

    // The bytes the screen is sent when the terminal is put back: by
    // restore(), or first thing when a fatal signal ends the process.
    virtual void set_restore_bytes(std::string_view bytes) = 0;

    // The next byte typed, waiting at most timeout_ms (no limit when
    // negative): the byte, kNoKeyByte, kEndOfKeys, or kTerminalChanged when
    // a change came first.
    virtual int read_key_byte(int timeout_ms) = 0;

    // Bytes typed that belong to whatever reads the terminal after korvel:
    // put back into the terminal's input queue where the system allows it.
    virtual void give_back_keys(std::string_view bytes) = 0;

    // Discards every byte typed and not read yet.
    virtual void discard_keys() = 0;

    // Waits the given time, doing nothing.
    virtual void pause_ms(int ms) = 0;

    // Reads a cursor report still on its way, gives back the keys to give
    // back (while echo is still off), sends the restore bytes and puts back
    // the modes found at start; from the terminal's foreground only. Safe to
    // call more than once.
    virtual void restore() = 0;
};

Terminal& host_terminal();

}  // namespace korvel::platform
