/*
 * Runs prompt_answer on scripted input and checks the answer, the text written and how the prompt
 * ended. The helper ask installs fake streams, can first fill the string store, and turns a
 * RunError or ProgramEnd into fields of an Outcome, so tests compare plain values. A refused line
 * makes the prompt ask again, so such inputs carry a further carriage return unless they are meant
 * to run out. The trimming, quote and comma rules are also checked directly on take_answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/prompt.hpp"
#include "strings/string_store.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "support/fake_streams.hpp"

namespace korvel::console {
namespace {

using namespace strings;

using testing::FakeStreamsScope;

struct Outcome {
    std::string answer;
    std::string output;
    int error = 0;         // run-time error raised, or 0
    bool broke = false;    // the break key ended the run
};

// A leave_free of 0 or more fills the string store until that many bytes remain; -1 leaves it
// alone. The filler strings must outlive the prompt, because releasing them gives the room back.
Outcome ask(const std::string& input, int leave_free = -1) {
    FakeStreamsScope scope;
    scope.streams().input = input;
    Outcome outcome;
    std::vector<Str> filler;
    if (leave_free >= 0) {
        while (store_free_room() > leave_free + 32002) filler.push_back(Str::allocate(32000));
        // The length leaves out 2 bytes of overhead: with 1002 bytes free and 2 to keep, it
        // allocates 998, which takes 1000. The loop stops once this length is at most 32000.
        filler.push_back(Str::allocate(store_free_room() - leave_free - 2));
    }
    try {
        Str answer = prompt_answer("Press any key");
        outcome.answer = std::string(answer.view());
    } catch (const errors::RunError& e) {
        outcome.error = e.number;
    } catch (const errors::ProgramEnd& end) {
        outcome.broke = end.is_break;
    }
    filler.clear();
    outcome.output = scope.streams().output;
    return outcome;
}

constexpr char kRedo[] = "\r\nRedo from start\r\n";

TEST(Prompt, AnswersFromARedirectedInput) {
    struct Case { std::string input, answer, output; };
    const std::vector<Case> cases = {
        {"\r\n", "", "Press any key\r\n"},
        {"abc\r\n", "abc", "Press any keyabc\r\n"},
        {"  Hello World  \r", "Hello World", "Press any key  Hello World  \r\n"},
        {"\"a,b\"\r", "a,b", "Press any key\"a,b\"\r\n"},
        {"\"open\r", "open", "Press any key\"open\r\n"},
        {"  \"x\"  \r", "x", "Press any key  \"x\"  \r\n"},
        {"a,b\rok\r", "ok", std::string("Press any keya,b\r\n") + kRedo + "Press any keyok\r\n"},
        {"\"a\"b\r\r", "", std::string("Press any key\"a\"b\r\n") + kRedo + "Press any key\r\n"},
        {",\r\r", "", std::string("Press any key,\r\n") + kRedo + "Press any key\r\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = ask(c.input);
        EXPECT_EQ(o.error, 0) << c.input;
        EXPECT_EQ(o.answer, c.answer) << c.input;
        EXPECT_EQ(o.output, c.output) << c.input;
    }
}

TEST(Prompt, ThreeHundredTextBytesGiveTwoHundredFiftyTwoWithThreeBells) {
    std::string typed;
    for (int i = 0; i < 300; ++i) typed += static_cast<char>('A' + i % 26);
    const Outcome o = ask(typed + "\r");
    // Bytes 240 to 287 are lost, 48 for three bells or 16 a bell; the last 12 still fit, giving
    // 240 + 12 = 252.
    EXPECT_EQ(o.answer, typed.substr(0, 240) + typed.substr(288, 12));
    EXPECT_EQ(o.output, "Press any key\a\a\a" + o.answer + "\r\n");
}

TEST(Prompt, TheEndOfARedirectedInputBeforeEnter) {
    EXPECT_EQ(ask("").error, errors::kInputPastEndOfFile);
    EXPECT_EQ(ask("abc\ndef\n").error, errors::kInputPastEndOfFile);  // LF alone never ends the line
    EXPECT_EQ(ask("a,b\r").error, errors::kInputPastEndOfFile);       // the second attempt finds nothing
}

TEST(Prompt, TheBreakByte) {
    const Outcome o = ask("typed\x03more\r");
    EXPECT_TRUE(o.broke);
    EXPECT_EQ(o.output, "Press any key");  // "*Break*" follows from the frame
}

TEST(Prompt, OnlyTheCarriageReturnIsTaken) {
    FakeStreamsScope scope;
    scope.streams().input = "abc\r\nrest";
    Str answer = prompt_answer("?");
    EXPECT_EQ(answer.view(), "abc");
    EXPECT_EQ(scope.streams().input_at, 4u);  // the LF stays unread
}

TEST(Prompt, AnAnswerThatCannotBeStoredIsAskedAgain) {
    // 1 byte of answer costs 4; with 2 free it cannot be stored, the empty answer can.
    const Outcome o = ask("x\r\r", 2);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.answer, "");
    // The store failure is written as text and not raised, so error stays 0; the line end that
    // begins kRedo closes that text.
    EXPECT_EQ(o.output, std::string("Press any keyx\r\n\r\nOut of string space") + kRedo + "Press any key\r\n");
}

// Leading spaces, tabs and line feeds are dropped; at the end spaces go but a tab stays. A comma
// outside quotes or text after a closing quote refuses the line, while an unclosed quote takes the
// rest.
TEST(Prompt, TheAnswerRules) {
    struct Case { std::string line; bool accepted; std::string answer; };
    const Case cases[] = {
        {"", true, ""}, {"   ", true, ""}, {"a b ", true, "a b"}, {"a\tb\t", true, "a\tb\t"},
        {"\t\n x", true, "x"}, {"a,b", false, ""}, {"a,", false, ""}, {"\"a,b\"", true, "a,b"},
        {"\"a\" ", true, "a"}, {"\"a\"x", false, ""}, {"\"\"", true, ""}, {"\"ab", true, "ab"},
        {"x\"y", true, "x\"y"}, {"Mixed Case", true, "Mixed Case"},
    };
    for (const Case& c : cases) {
        const AnswerSpan span = take_answer(c.line);
        EXPECT_EQ(span.accepted, c.accepted) << c.line;
        if (c.accepted) {
            EXPECT_EQ(c.line.substr(span.start, span.length), c.answer) << c.line;
        }
    }
}

TEST(Prompt, EveryByteValueAsAnAnswerByte) {
    for (int b = 0; b < 256; ++b) {
        std::string input(1, static_cast<char>(b));
        // The first return ends the line with the byte; the second answers the repeated question
        // if that line is refused, as a comma is.
        input += "\r\r";
        const Outcome o = ask(input);
        EXPECT_TRUE(o.error == 0 || o.error == errors::kInputPastEndOfFile) << b;
        if (b == 3) {
            EXPECT_TRUE(o.broke);
        }
    }
}

}  // namespace
}  // namespace korvel::console
