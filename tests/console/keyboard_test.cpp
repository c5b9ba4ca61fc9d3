// The keyboard reading a terminal's bytes one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/console_sides.hpp"
#include "console/key_decoder.hpp"
#include "console/keyboard.hpp"
#include "console/prompt.hpp"
#include "console/screen.hpp"
#include "support/fake_streams.hpp"
#include "support/fake_terminal.hpp"

namespace korvel::console {
namespace {

TEST(Keyboard, ASequenceLongerThanAnyKeysIsOneBellReadByteByByteOrWhole) {
    struct Case {
        const char* name;
        std::string sequence;
        std::string after;  // what the answer keeps of the bytes after it
    };
    const std::string digits(30, '1');
    const Case cases[] = {
        {"ended by its final byte", "\x1b[" + digits + "~", ""},
        {"longer still", "\x1b[" + digits + digits + ";5~", ""},
        {"cut short by a byte that is no part of it", "\x1b[" + digits + "\x01", "\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole: one bell for the sequence, as far as it goes.
        const DecodedKey whole = decode_key(c.sequence + "a", true);
        EXPECT_EQ(whole.status, Decoding::key);
        EXPECT_EQ(whole.key.name, KeyName::bell);
        EXPECT_EQ(whole.used, c.sequence.size() - c.after.size());

        // One byte at a time through the keyboard: the same.
        testing::FakeStreamsScope streams;
        testing::FakeTerminalScope scope;
        testing::FakeTerminal& terminal = scope.terminal();
        for (char byte : c.sequence + "a\r") terminal.script.push_back(testing::typed(std::string(1, byte)));
        streams.streams().stdin_console = true;
        streams.streams().stdout_console = true;
        decide_console_sides();
        keyboard_start();
        screen_start(true, true);
        const strings::Str answer = prompt_answer("Press any key");
        EXPECT_EQ(answer.view(), c.after + "a");
        EXPECT_EQ(std::count(terminal.screen.begin(), terminal.screen.end(), '\a'), 1);
        screen_stop();
        keyboard_stop();
    }
}

}  // namespace
}  // namespace korvel::console
