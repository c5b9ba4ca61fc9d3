// The console through a terminal that changes under it: every kind of screen
// (addressing the cursor or plain, open or not) takes up every change (a
// resize, a stop and continue) at the prompt, while the cursor position is
// awaited at start, in the middle of a key's sequence and at the key wait,
// and reading keys goes on after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_sides.hpp"
#include "console/keyboard.hpp"
#include "console/prompt.hpp"
#include "console/screen.hpp"
#include "strings/string_store.hpp"
#include "support/fake_streams.hpp"
#include "support/fake_terminal.hpp"

namespace korvel::console {
namespace {

using testing::FakeStreamsScope;
using testing::FakeTerminal;
using testing::FakeTerminalScope;
using testing::TerminalEvent;

struct Console {
    FakeStreamsScope streams;
    FakeTerminalScope terminal;
};

void start(Console& c, bool stdout_console) {
    c.streams.streams().stdin_console = true;
    c.streams.streams().stdout_console = stdout_console;
    decide_console_sides();
    keyboard_start();
    screen_start(stdout_console, true);
}

void stop() {
    screen_stop();
    keyboard_stop();
}

TEST(TerminalChanges, EveryScreenTakesUpEveryChangeAndTheKeysGoOn) {
    struct Case {
        const char* name;
        bool addressing;
        bool stdout_console;
        bool has_screen;       // a terminal shows the screen
        TerminalEvent change;
        std::string drawn;     // sent to the screen after the change (addressing screens)
    };
    const Case cases[] = {
        {"addressing, resized", true, true, true, testing::resized(20, 60), "\x1b[1;19r"},
        {"addressing, continued", true, true, true, testing::continued(), "\x1b[1;24r"},
        {"addressing, screen on the controlling terminal, resized", true, false, true, testing::resized(20, 60),
         "\x1b[1;19r"},
        {"plain, resized", false, true, true, testing::resized(20, 60), ""},
        {"plain, continued", false, true, true, testing::continued(), ""},
        {"plain, standard output redirected, resized", false, false, true, testing::resized(20, 60), ""},
        {"no screen at all, resized", true, false, false, testing::resized(20, 60), ""},
        {"no screen at all, continued", true, false, false, testing::continued(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* where : {"prompt", "cursor wait", "sequence gap", "key wait"}) {
            SCOPED_TRACE(where);
            Console console;
            FakeTerminal& terminal = console.terminal.terminal();
            terminal.addressing = c.addressing;
            terminal.has_screen = c.has_screen;
            const std::string w = where;
            if (w == "prompt") {
                terminal.script = {testing::typed("ab"), c.change, testing::typed("c\r")};
            } else if (w == "cursor wait") {
                terminal.during_cursor_wait = c.change;
                terminal.script = {testing::typed("abc\r")};
            } else if (w == "sequence gap") {
                // In the middle of a key's sequence: ESC [, the change, D
                // (Left), so that c overwrites b.
                terminal.script = {testing::typed("ab\x1b["), c.change, testing::typed("Dc\r")};
            } else {
                terminal.script = {c.change, testing::typed("x")};
            }
            start(console, c.stdout_console);
            const std::size_t before = w == "cursor wait" ? 0 : terminal.screen.size();
            if (w == "key wait") {
                keyboard_wait_any_key();
                EXPECT_TRUE(terminal.script.empty());
            } else {
                const strings::Str answer = prompt_answer("Press any key");
                EXPECT_EQ(answer.view(), w == "sequence gap" ? "ac" : "abc");
            }
            const std::string after = terminal.screen.substr(before);
            if (!c.drawn.empty()) {
                EXPECT_NE(after.find(c.drawn), std::string::npos) << after;
            }
            if (!c.addressing) {
                EXPECT_EQ(terminal.screen.find('\x1b'), std::string::npos) << terminal.screen;
            }
            if (!c.has_screen) {
                EXPECT_EQ(terminal.screen, "");
            }
            stop();
        }
    }
}

}  // namespace
}  // namespace korvel::console
