/*
 * Plays back a script of typed keys and outside changes to the code reading the terminal. Changes
 * from the script or from a cursor query merge into one pending record. While that record is set,
 * reads hand out no keys, so the reader must call changes() before the script can go on. The scope
 * class swaps the fake into the current platform and later restores the previous one.
 */
#include "support/fake_terminal.hpp"

namespace korvel::testing {
namespace {
constexpr int kLongestSpin = 100;
}

platform::TerminalChanges FakeTerminal::changes() {
    const platform::TerminalChanges taken = pending_;
    pending_ = {};
    unclaimed_ = 0;
    return taken;
}

platform::CursorPlace FakeTerminal::cursor_place() {
    if (during_cursor_wait) {
        note(*during_cursor_wait);
        during_cursor_wait.reset();
    }
    return cursor;
}

void FakeTerminal::note(const TerminalEvent& change) {
    pending_.continued = pending_.continued || change.change.continued;
    pending_.resized = pending_.resized || change.change.resized;
    // A size with zero rows, as continued() makes, leaves the current size alone.
    if (change.size.rows > 0) size_now = change.size;
}

int FakeTerminal::read_key_byte(int timeout_ms) {
    if (pending_.continued || pending_.resized) {
        // The 101st read in a row without changes() throws, so a stuck reader ends the test
        // instead of hanging it.
        if (++unclaimed_ > kLongestSpin) throw std::runtime_error("a change of the terminal is never taken");
        return platform::kTerminalChanged;
    }
    // With the script used up, a read with a timeout reports no key, while a read without one
    // (negative) reports the end of keys.
    if (script.empty()) return timeout_ms >= 0 ? platform::kNoKeyByte : platform::kEndOfKeys;
    TerminalEvent& next = script.front();
    if (next.keys.empty()) {
        note(next);
        script.pop_front();
        return platform::kTerminalChanged;
    }
    const auto byte = static_cast<unsigned char>(next.keys.front());
    next.keys.erase(0, 1);
    if (next.keys.empty()) script.pop_front();
    return byte;
}

FakeTerminalScope::FakeTerminalScope() {
    platform::Platform replacement = platform::current();
    replacement.terminal = &fake_;
    previous_ = platform::install(replacement);
}

FakeTerminalScope::~FakeTerminalScope() { platform::install(previous_); }

}  // namespace korvel::testing
