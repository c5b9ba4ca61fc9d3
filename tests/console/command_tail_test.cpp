/*
 * Checks what command_tail makes of a raw tail placed in the fake streams: leading blanks go, a to
 * z become capitals, and a carriage return or a zero byte ends the text.
 */
#include <gtest/gtest.h>

#include "console/command_tail.hpp"
#include "support/fake_streams.hpp"

namespace korvel::console {
namespace {

using namespace strings;

TEST(CommandTail, AsTheSystemPassesIt) {
    struct Case { std::string raw, tail; };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"  doc.txt", "DOC.TXT"},
        {" doc ", "DOC "},
        {"\tdoc", "\tDOC"},
        {" abc\rdef", "ABC"},
        {std::string(" ab\0cd", 6), "AB"},
        {" \x80\xe9z{", "\x80\xe9Z{"},
        {" MiXeD-Case_09", "MIXED-CASE_09"},
    };
    for (const Case& c : cases) {
        testing::FakeStreamsScope scope;
        scope.streams().tail = c.raw;
        Str tail = command_tail();
        EXPECT_EQ(tail.view(), c.tail) << c.raw;
        // A second call must give the same text, so reading the tail does not use it up.
        Str again = command_tail();
        EXPECT_EQ(again.view(), c.tail);
    }
}

TEST(CommandTail, EveryByteValue) {
    for (int b = 0; b < 256; ++b) {
        testing::FakeStreamsScope scope;
        scope.streams().tail = std::string(" x") + static_cast<char>(b) + "y";
        Str tail = command_tail();
        std::string expected = "X";
        // Bytes 13 and 0 end the tail, so the y after them is lost too and X alone remains.
        if (b != 13 && b != 0) {
            expected += (b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : static_cast<char>(b);
            expected += 'Y';
        }
        EXPECT_EQ(tail.view(), expected) << b;
    }
}

}  // namespace
}  // namespace korvel::console
