#pragma once
// A scripted terminal for unit tests: the keys typed and the changes from
// outside (a resize, a stop and continue) in order, and every byte sent to
// the screen captured. A change stays pending until whoever reads it takes
// it with changes(); a keyboard that kept reading without taking it would
// spin, and this terminal says so by throwing.

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/platform.hpp"
#include "platform/terminal.hpp"

namespace korvel::testing {

struct TerminalEvent {
    std::string keys;                   // typed; or, when empty, a change:
    platform::TerminalChanges change;
    platform::TerminalSize size;        // the size after it (0: unchanged)
};

inline TerminalEvent typed(std::string keys) { return TerminalEvent{std::move(keys), {}, {}}; }
inline TerminalEvent resized(int rows, int columns) { return TerminalEvent{"", {false, true}, {rows, columns}}; }
inline TerminalEvent continued() { return TerminalEvent{"", {true, false}, {}}; }

class FakeTerminal final : public platform::Terminal {
public:
    std::deque<TerminalEvent> script;
    std::string screen;           // every byte sent to the screen
    std::string restore_bytes;    // as last set
    platform::TerminalSize size_now{25, 80};
    platform::CursorPlace cursor{1, 1};
    bool addressing = true;
    bool has_keys = true;
    bool has_screen = true;
    int restored = 0;
    // A change that comes while the cursor position is awaited.
    std::optional<TerminalEvent> during_cursor_wait;

    bool open_keys() override { return has_keys; }
    bool open_screen(bool) override { return has_screen; }
    platform::TerminalSize size() override { return size_now; }
    bool addresses_cursor() override { return addressing; }
    platform::TerminalChanges changes() override;
    platform::CursorPlace cursor_place() override;
    void write_screen(std::string_view bytes) override { screen += bytes; }
    void set_restore_bytes(std::string_view bytes) override { restore_bytes = bytes; }
    int read_key_byte(int timeout_ms) override;
    void give_back_keys(std::string_view) override {}
    void discard_keys() override {}
    void pause_ms(int) override {}
    void restore() override { ++restored; }

private:
    void note(const TerminalEvent& change);

    platform::TerminalChanges pending_;
    int unclaimed_ = 0;  // reads that met a change nobody took
};

// Installs a FakeTerminal for the lifetime of a scope.
class FakeTerminalScope {
public:
    FakeTerminalScope();
    ~FakeTerminalScope();
    FakeTerminalScope(const FakeTerminalScope&) = delete;
    FakeTerminalScope& operator=(const FakeTerminalScope&) = delete;
    FakeTerminal& terminal() { return fake_; }

private:
    FakeTerminal fake_;
    platform::Platform previous_;
};

}  // namespace korvel::testing
