/*
 * Pins down how decode_key splits terminal input into keys. A call looks at the front of the bytes
 * and answers with a status, a key and the number of bytes used; the next call starts after those,
 * so a wrong count would lose input or read part of a sequence as text. The second argument tells
 * whether the input ends there: with false a cut sequence answers more, with true it is settled
 * from what is there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_decoder.hpp"

namespace korvel::console {
namespace {

struct Sequence {
    std::string bytes;
    KeyName key;
    const char* what;
};

// Whole sequences as terminals send them decode to one key and use all bytes.
TEST(KeyDecoder, TheNamedKeysOfXtermAndVtTerminals) {
    // Modifiers are judged key by key: Shift+Left is still Left and Ctrl+Left has a name of its
    // own, while Alt+Left and Shift+F5 become bell. Keys such as Up or PgDn also decode to bell,
    // not to an error, and their sequences are used up whole.
    const std::vector<Sequence> cases = {
        {"\x1b[D", KeyName::left, "Left"},
        {"\x1bOD", KeyName::left, "Left, application mode"},
        {"\x1b[C", KeyName::right, "Right"},
        {"\x1bOC", KeyName::right, "Right, application mode"},
        {"\x1b[1;2D", KeyName::left, "Shift+Left"},
        {"\x1b[1;5D", KeyName::ctrl_left, "Ctrl+Left"},
        {"\x1b[1;5C", KeyName::ctrl_right, "Ctrl+Right"},
        {"\x1bOd", KeyName::ctrl_left, "Ctrl+Left, rxvt"},
        {"\x1bOc", KeyName::ctrl_right, "Ctrl+Right, rxvt"},
        {"\x1bO5D", KeyName::ctrl_left, "Ctrl+Left, old xterm"},
        {"\x1b[1;3D", KeyName::bell, "Alt+Left"},
        {"\x1b[A", KeyName::bell, "Up"},
        {"\x1b[B", KeyName::bell, "Down"},
        {"\x1bOA", KeyName::bell, "Up, application mode"},
        {"\x1b[H", KeyName::home, "Home"},
        {"\x1bOH", KeyName::home, "Home, application mode"},
        {"\x1b[1~", KeyName::home, "Home, VT"},
        {"\x1b[7~", KeyName::home, "Home, rxvt"},
        {"\x1b[1;5H", KeyName::bell, "Ctrl+Home"},
        {"\x1b[F", KeyName::end, "End"},
        {"\x1bOF", KeyName::end, "End, application mode"},
        {"\x1b[4~", KeyName::end, "End, VT"},
        {"\x1b[8~", KeyName::end, "End, rxvt"},
        {"\x1b[1;5F", KeyName::ctrl_end, "Ctrl+End"},
        {"\x1b[4;5~", KeyName::ctrl_end, "Ctrl+End, VT"},
        {"\x1b[8^", KeyName::ctrl_end, "Ctrl+End, rxvt"},
        {"\x1b[2~", KeyName::ins, "Ins"},
        {"\x1b[2$", KeyName::ins, "Shift+Ins, rxvt"},
        {"\x1b[2;5~", KeyName::bell, "Ctrl+Ins"},
        {"\x1b[3~", KeyName::del, "Del"},
        {"\x1b[3;2~", KeyName::del, "Shift+Del"},
        {"\x1b[3;5~", KeyName::bell, "Ctrl+Del"},
        {"\x1b[5~", KeyName::bell, "PgUp"},
        {"\x1b[6~", KeyName::bell, "PgDn"},
        {"\x1b[6;5~", KeyName::bell, "Ctrl+PgDn"},
        {"\x1bOP", KeyName::function, "F1"},
        {"\x1bOS", KeyName::function, "F4"},
        {"\x1b[11~", KeyName::function, "F1, VT"},
        {"\x1b[[A", KeyName::function, "F1, Linux console"},
        {"\x1b[[E", KeyName::function, "F5, Linux console"},
        {"\x1b[15~", KeyName::function, "F5"},
        {"\x1b[21~", KeyName::function, "F10"},
        {"\x1b[24~", KeyName::function, "F12"},
        {"\x1b[25~", KeyName::bell, "F13"},
        {"\x1b[1;5P", KeyName::bell, "Ctrl+F1"},
        {"\x1b[15;2~", KeyName::bell, "Shift+F5"},
        {"\x1b[1;2P", KeyName::bell, "Shift+F1"},
        {"\x1b[23$", KeyName::bell, "Shift+F11, rxvt"},
        {"\x1b[Z", KeyName::bell, "Shift+Tab"},
        {"\x1bOM", KeyName::enter, "keypad Enter"},
        {"\x7f", KeyName::backspace, "Backspace"},
        {"\x08", KeyName::backspace, "Ctrl+H"},
        {"\r", KeyName::enter, "Enter"},
        {"\n", KeyName::ctrl_j, "Ctrl+J"},
        {"\t", KeyName::tab, "Tab"},
        {"\x03", KeyName::break_key, "Ctrl+C"},
        {"\x14", KeyName::ctrl_t, "Ctrl+T"},
        {"\x12", KeyName::ins, "Ctrl+R"},
        {"\x1c", KeyName::right, "Ctrl+\\"},
        {"\x15", KeyName::esc, "Ctrl+U"},
        {"\x07", KeyName::bell, "Ctrl+G"},
    };
    for (const Sequence& c : cases) {
        const DecodedKey decoded = decode_key(c.bytes, false);
        EXPECT_EQ(decoded.status, Decoding::key) << c.what;
        EXPECT_EQ(decoded.key.name, c.key) << c.what;
        // A count short of the full size would leave the end of the sequence, such as the D of
        // Left, to be read as typed text.
        EXPECT_EQ(decoded.used, c.bytes.size()) << c.what;
    }
}

// Esc typed quickly before another key (or Alt with a key, which terminals
// send the same way): Esc, then the key on its own, nothing lost.
TEST(KeyDecoder, EscFollowedAtOnceByAKeyIsEscThenThatKey) {
    struct Case {
        std::string bytes;
        Key then;
        std::size_t then_used;
    };
    // The literals are split after \x1b because a hex escape takes every hex digit that follows:
    // \x1ba would be one escape, not ESC and a.
    const Case cases[] = {
        {"\x1b" "a", text_key('a'), 1},
        {"\x1b" "A", text_key('A'), 1},
        {"\x1b" " ", text_key(' '), 1},
        {"\x1b\xc3\xa9", text_key(0x82), 2},  // e-acute
        {"\x1b\r", named_key(KeyName::enter), 1},
        {"\x1b\x1b[D", named_key(KeyName::left), 3},
        {"\x1b\x7f", named_key(KeyName::backspace), 1},
    };
    for (const Case& c : cases) {
        const DecodedKey esc = decode_key(c.bytes, false);
        EXPECT_EQ(esc.status, Decoding::key) << c.bytes.substr(1);
        EXPECT_EQ(esc.key.name, KeyName::esc) << c.bytes.substr(1);
        // Ends the test on failure, because the second call below assumes that Esc took exactly
        // one byte.
        ASSERT_EQ(esc.used, 1u) << c.bytes.substr(1);
        // For ESC ESC [ D the rest is ESC [ D, which must decode as Left with 3 bytes.
        const DecodedKey then = decode_key(std::string_view(c.bytes).substr(1), false);
        EXPECT_EQ(then.status, Decoding::key) << c.bytes.substr(1);
        EXPECT_EQ(then.key.name, c.then.name) << c.bytes.substr(1);
        EXPECT_EQ(then.key.byte, c.then.byte) << c.bytes.substr(1);
        EXPECT_EQ(then.used, c.then_used) << c.bytes.substr(1);
    }
}

TEST(KeyDecoder, ASequenceCutShortWaitsForMoreUnlessNothingFollows) {
    // The last two prefixes are the start of a UTF-8 character, which waits in the same way as an
    // escape sequence.
    for (const std::string prefix : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1b[1;5", "\x1bO", "\x1b[[", "\xc3", "\xe2\x80"}) {
        EXPECT_EQ(decode_key(prefix, false).status, Decoding::more) << prefix.size();
    }
    // With nothing after it, a lone ESC is the Esc key and a cut sequence no key
    // with a character; every byte of it is used.
    DecodedKey lone = decode_key("\x1b", true);
    EXPECT_EQ(lone.key.name, KeyName::esc);
    EXPECT_EQ(lone.used, 1u);
    lone = decode_key("\x1b[1;5", true);
    EXPECT_EQ(lone.key.name, KeyName::bell);
    // All 5 bytes go with the one bell; leaving some would let them through as text.
    EXPECT_EQ(lone.used, 5u);
}

TEST(KeyDecoder, OnlyTheFirstKeyIsTakenFromSeveral) {
    struct Case {
        std::string bytes;
        KeyName key;
        std::size_t used;
    };
    // In the third case the broken start costs 2 bytes, and the complete Left after it stays for
    // the next call.
    const std::vector<Case> cases = {
        {"\x1b\x1b[D", KeyName::esc, 1},    // Esc, then Left
        {"\x1b[Dabc", KeyName::left, 3},
        {"\x1b[\x1b[D", KeyName::bell, 2},  // a sequence broken off by the next one
        {"ab", KeyName::text, 1},
    };
    for (const Case& c : cases) {
        const DecodedKey decoded = decode_key(c.bytes, false);
        EXPECT_EQ(decoded.key.name, c.key) << c.bytes;
        EXPECT_EQ(decoded.used, c.used) << c.bytes;
    }
}

TEST(KeyDecoder, ReportsAndPasteMarksAreNoKeys) {
    // A cursor position report, the two marks around pasted text, the focus changes and a device
    // attributes reply: the terminal sends these, not a key press, so they are used up whole and
    // skipped.
    for (const std::string bytes : {"\x1b[12;40R", "\x1b[200~", "\x1b[201~", "\x1b[I", "\x1b[O", "\x1b[?1;2c"}) {
        const DecodedKey decoded = decode_key(bytes, false);
        EXPECT_EQ(decoded.status, Decoding::skip) << bytes.substr(1);
        EXPECT_EQ(decoded.used, bytes.size()) << bytes.substr(1);
    }
}

TEST(KeyDecoder, TypedCharactersBecomeTheBytesThatShowThem) {
    struct Case {
        std::string bytes;
        Key key;
        std::size_t used;
    };
    // A character becomes the byte whose glyph it is, so e-acute uses 2 bytes of input and gives
    // the one byte 0x82. Input that is not valid UTF-8 gives its first byte alone: for \xc3
    // followed by a, 1 byte is used and the a is left for the next call.
    const std::vector<Case> cases = {
        {"a", text_key('a'), 1},
        {"~", text_key('~'), 1},
        {"\x01", text_key(1), 1},                          // Ctrl+A is text
        {"\x13", text_key(19), 1},                         // Ctrl+S is text
        {"\xc3\xa9", text_key(0x82), 2},                   // e-acute
        {"\xe2\x96\x91", text_key(0xB0), 3},               // light shade
        {"\xe2\x8c\x82", text_key(127), 3},                // the house glyph is byte 127
        {"\xe2\x98\xba", text_key(1), 3},                  // the smiling face is byte 1
        {"\xe2\x99\xa5", named_key(KeyName::bell), 3},     // the heart is byte 3, no text byte
        {"\xe2\x82\xac", named_key(KeyName::bell), 3},     // the euro sign has no byte
        {"\xf0\x9f\x98\x80", named_key(KeyName::bell), 4},
        {"\xe9", text_key(0xE9), 1},                       // no UTF-8: the byte itself
        {"\x80", text_key(0x80), 1},
        {"\xc3" "a", text_key(0xC3), 1},
        {"\xe0\x80\xaf", text_key(0xE0), 1},               // overlong
    };
    for (const Case& c : cases) {
        // True settles a lone \xe9 at once; it could start a longer character, but nothing more is
        // to come.
        const DecodedKey decoded = decode_key(c.bytes, true);
        EXPECT_EQ(decoded.status, Decoding::key) << c.bytes;
        EXPECT_EQ(decoded.key.name, c.key.name) << c.bytes;
        EXPECT_EQ(decoded.key.byte, c.key.byte) << c.bytes;
        EXPECT_EQ(decoded.used, c.used) << c.bytes;
    }
}

}  // namespace
}  // namespace korvel::console
