/*
 * Drives the answer line editor and checks the line, cursor, bells and insert mode it ends with.
 * The helper type turns each byte into a key with key_from_byte and feeds it to a fresh editor;
 * other tests edit an AnswerLine directly or go through prompt_answer with fake streams. Typed
 * bytes enter the line in groups of 16 and an editing key closes a group early, which decides what
 * still fits near the limit of 255.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/edit_keys.hpp"
#include "console/line_editor.hpp"
#include "console/prompt.hpp"
#include "support/fake_streams.hpp"

namespace korvel::console {
namespace {

using namespace strings;

// Feeds bytes as a redirected standard input does and gives the answer line
// as it stands at Enter, with the bells sounded on the way.
struct Typed {
    std::string line;
    int cursor = 0;
    int bells = 0;
    bool insert = false;
};

Typed type(const std::string& bytes) {
    LineEditor editor;
    editor_start(editor);
    Typed typed;
    for (char c : bytes) {
        const EditorFeedback feedback = editor_feed(editor, key_from_byte(static_cast<unsigned char>(c)));
        // Added before the test for Enter, so a bell rung when Enter stores the last group counts
        // as well.
        typed.bells += feedback.bells;
        if (feedback.step == EditorStep::enter) break;
    }
    // Without an Enter in the bytes this is the state after the last one, which the insert mode
    // test relies on.
    typed.line.assign(reinterpret_cast<const char*>(editor.line.bytes), static_cast<std::size_t>(editor.line.length));
    typed.cursor = editor.line.cursor;
    typed.insert = editor.line.insert;
    return typed;
}

TEST(LineEditor, ControlBytesOfARedirectedInput) {
    const std::string l255(255, 'x');
    const std::string full = l255 + "\x0e";  // End closes the last group of 15
    struct Case { const char* what; std::string bytes; std::string line; int cursor; int bells; };
    // Typing overwrites unless Ctrl+R came before: in "one two" Ctrl+B goes from 7 back to 4 and X
    // replaces the t, leaving the cursor at 5. The bell keys case gives its length of 9 because
    // its zero byte would otherwise end the string.
    const std::vector<Case> cases = {
        {"Ctrl+U empties", "abc\x15" "xy\r", "xy", 2, 0},
        {"Ctrl+U then Enter", "abc\x15\r", "", 0, 0},
        {"Ctrl+E cuts to the end", "abcdef\x0b\x1c\x1c\x05\r", "ab", 2, 0},
        {"Ctrl+K home", "abc\x0bX\r", "Xbc", 1, 0},
        {"Ctrl+N end", "abc\x0b\x0eX\r", "abcX", 4, 0},
        {"Ctrl+] left", "abc\x1dX\r", "abX", 3, 0},
        {"Ctrl+] at the start", "\x1d" "ab\r", "ab", 2, 0},
        {"Ctrl+\\ right", "abc\x0b\x1cX\r", "aXc", 2, 0},
        {"Ctrl+\\ at the end appends a blank", "ab\x1c\x1cX\r", "ab  X", 5, 0},
        {"Ctrl+B word before", "one two\x02X\r", "one Xwo", 5, 0},
        {"Ctrl+B twice over blanks", "one two  \x02\x02X\r", "Xne two  ", 1, 0},
        {"Ctrl+F next word", "one two\x0b\x06X\r", "one Xwo", 5, 0},
        {"Ctrl+F past the last word", "one two\x0b\x06\x06X\r", "one twoX", 8, 0},
        {"Ctrl+F over separators", "a--b\x0b\x06X\r", "a--X", 4, 0},
        {"Ctrl+J switches insert off", "ab\x12\x0b\x0aX\r", "Xb", 1, 0},
        {"Ctrl+H backspace", "abc\x08X\r", "abX", 3, 0},
        {"Ctrl+H at the start takes the first byte", "abc\x0b\x08X\r", "Xc", 1, 0},
        {"Ctrl+H on the empty line", "\x08\r", "", 0, 0},
        {"Tab from 0 stores 8 blanks", "\tX\r", "        X", 9, 0},
        {"Tab from 5 stores 3", "abcde\tX\r", "abcde   X", 9, 0},
        {"Ctrl+R inserts", "abc\x0b\x12XY\r", "XYabc", 2, 0},
        {"Ctrl+R twice overwrites", "abc\x0b\x12\x12XY\r", "XYc", 2, 0},
        {"bell keys", std::string("a\x00" "b\x07" "c\x0c\x1e\x1f\r", 9), "abc", 3, 5},
        {"Ctrl+T changes nothing on the line", "ab\x14" "c\r", "abc", 3, 0},
        {"Esc byte empties", "abc\x1b" "d\r", "d", 1, 0},
        {"full line refuses an appended byte", full + "Z\r", l255, 255, 1},
        {"full line still overwrites", full + "\x0bZ\r", "Z" + l255.substr(1), 1, 0},
        {"full line refuses an inserted byte", full + "\x0b\x12Z\r", l255, 0, 1},
        {"full line: Right at the end rings", full + "\x1c\r", l255, 255, 1},
        {"full line: Tab rings", full + "\x0b\x12\t\r", l255, 0, 1},
    };
    for (const Case& c : cases) {
        const Typed t = type(c.bytes);
        EXPECT_EQ(t.line, c.line) << c.what;
        EXPECT_EQ(t.cursor, c.cursor) << c.what;
        EXPECT_EQ(t.bells, c.bells) << c.what;
    }
}

TEST(LineEditor, InsertModeIsSwitchedOffByTheMovingKeys) {
    for (char key : {'\x15', '\x05', '\x0b', '\x0e', '\x1d', '\x1c', '\x02', '\x06', '\x0a'}) {
        // Ctrl+R turns insert on first, then the key under test either clears it or not.
        EXPECT_FALSE(type(std::string("ab\x12") + key).insert) << int(key);
    }
    for (char key : {'\x08', '\t', '\x14', '\x07'}) {
        EXPECT_TRUE(type(std::string("ab\x12") + key).insert) << int(key);
    }
}

TEST(LineEditor, KeysOnlyTheKeyboardHas) {
    AnswerLine line;
    const unsigned char abc[] = {'a', 'b', 'c'};
    ASSERT_TRUE(store_text_group(line, abc, 3));
    line.cursor = 1;
    apply_edit_key(line, KeyName::del);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(line.bytes), line.length), "ac");
    line.cursor = 2;
    apply_edit_key(line, KeyName::del);  // nothing at the end
    EXPECT_EQ(line.length, 2);
    // A function key leaves the line alone in silence, unlike the bell key.
    EXPECT_FALSE(apply_edit_key(line, KeyName::function).bell);
    EXPECT_TRUE(apply_edit_key(line, KeyName::bell).bell);
    EXPECT_EQ(line.length, 2);
}

// The first 240 bytes are 15 full groups of 16; the 10 after them are stored when Ctrl+N closes
// their group.
TEST(LineEditor, GroupsOfSixteenAreRefusedWhole) {
    // 250 bytes then a group of 16: refused whole, though 5 would fit.
    const Typed t = type(std::string(240, 'a') + std::string(10, 'b') + "\x0e" + std::string(16, 'c') + "\r");
    EXPECT_EQ(t.line, std::string(240, 'a') + std::string(10, 'b'));
    // One bell for the refused group, not one for each of its 16 bytes.
    EXPECT_EQ(t.bells, 1);
    // An editing key ends a group early: 250 + 5 fits.
    const Typed u = type(std::string(250, 'a') + "ccccc\x0e" + "\r");
    // 240 bytes go in as full groups; the other 10 and the 5 c make a group of 15, which fits
    // exactly.
    EXPECT_EQ(u.line.size(), 255u);
    EXPECT_EQ(u.bells, 0);
}

TEST(LineEditor, TheAnswerEchoedToARedirectedOutput) {
    testing::FakeStreamsScope scope;
    // Ctrl+B returns to the t of "two" and Ctrl+R inserts, so "new" and its blank push "two" to
    // the right.
    scope.streams().input = "one two\x02\x12new \r";
    Str answer = prompt_answer("Name");
    EXPECT_EQ(answer.view(), "one new two");
    // The output holds the prompt and the finished line, not the keys in the order they were
    // typed.
    EXPECT_EQ(scope.streams().output, "Nameone new two\r\n");
}

}  // namespace
}  // namespace korvel::console
