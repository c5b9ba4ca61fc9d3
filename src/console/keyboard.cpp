// The keyboard of a console standard input: bytes from the terminal, decoded
// into keys one at a time.
#include "console/keyboard.hpp"

#include <optional>
#include <string>

#include "console/key_decoder.hpp"
#include "console/screen.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "platform/platform.hpp"
#include "platform/terminal.hpp"

namespace korvel::console {
namespace {

// A sequence's bytes follow each other at once; an ESC with nothing after it
// for this long is the Esc key.
constexpr int kSequenceGap = 50;     // ms
constexpr int kKeyWaitPause = 200;   // ms

struct Keyboard {
    bool started = false;
    std::string bytes;       // read from the terminal, not decoded yet
    std::optional<Key> next;  // decoded ahead by keyboard_key_waiting
    bool ended = false;      // the terminal is gone
};

Keyboard g_keyboard;

// Reads one more byte; false when none came in time or the terminal is gone.
bool read_byte(int timeout_ms) {
    if (g_keyboard.ended) return false;
    int byte = platform::terminal().read_key_byte(timeout_ms);
    while (byte == platform::kTerminalChanged) {
        // Taken again after a stop, or resized: the change is taken here,
        // whatever the screen is (or with none), the screen follows it, and
        // the wait goes on.
        screen_follow_terminal(platform::terminal().changes());
        byte = platform::terminal().read_key_byte(timeout_ms);
    }
    if (byte == platform::kEndOfKeys) g_keyboard.ended = true;
    if (byte < 0) return false;
    g_keyboard.bytes += static_cast<char>(byte);
    return true;
}

// The rest of a sequence longer than any key's, as it comes: each byte is
// passed over until its final byte; one that cuts it short stays.
void pass_over_long_sequence(SequencePart part) {
    while (read_byte(kSequenceGap)) {
        const auto byte = static_cast<unsigned char>(g_keyboard.bytes.back());
        const LongSequence next = long_sequence_byte(byte, part);
        if (next == LongSequence::cut_short) return;
        g_keyboard.bytes.pop_back();
        if (next == LongSequence::ends) return;
    }
}

// The next key from the bytes read so far and those that follow them within
// the sequence gap; nothing when no key began within `first_timeout_ms`.
std::optional<Key> decode_next(int first_timeout_ms) {
    for (;;) {
        if (g_keyboard.bytes.empty() && !read_byte(first_timeout_ms)) return std::nullopt;
        DecodedKey decoded = decode_key(g_keyboard.bytes, false);
        while (decoded.status == Decoding::more) {
            const bool complete = !read_byte(kSequenceGap);
            decoded = decode_key(g_keyboard.bytes, complete);
        }
        g_keyboard.bytes.erase(0, decoded.used);
        if (decoded.status == Decoding::long_sequence) {
            pass_over_long_sequence(decoded.part);
            return named_key(KeyName::bell);
        }
        if (decoded.status == Decoding::key) return decoded.key;
    }
}

// The next key, waiting for it; nothing once the terminal is gone.
std::optional<Key> take_key() {
    if (g_keyboard.next) {
        const Key key = *g_keyboard.next;
        g_keyboard.next.reset();
        return key;
    }
    return decode_next(-1);
}

}  // namespace

void keyboard_start() {
    g_keyboard = Keyboard{};
    g_keyboard.started = platform::terminal().open_keys();
    if (!g_keyboard.started) g_keyboard.ended = true;
}

void keyboard_stop() {
    if (!g_keyboard.started) return;
    g_keyboard.started = false;
    platform::terminal().restore();
}

bool keyboard_key_waiting() {
    if (!g_keyboard.next) g_keyboard.next = decode_next(0);
    return g_keyboard.next.has_value();
}

Key keyboard_read_key() {
    const std::optional<Key> key = take_key();
    if (!key) errors::raise_error(errors::kInputPastEndOfFile);
    return *key;
}

void keyboard_flush() {
    g_keyboard.next.reset();
    g_keyboard.bytes.clear();
    platform::terminal().discard_keys();
}

void keyboard_pause() { platform::terminal().pause_ms(kKeyWaitPause); }

void keyboard_wait_any_key() { take_key(); }

}  // namespace korvel::console
