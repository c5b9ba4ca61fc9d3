/*
 * Tables of byte strings drive the two functions that look for a cursor position report, ESC [ row
 * ; column R, in terminal input. One table checks where a whole report lies and what it says, the
 * other whether the bytes end in the beginning of one.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/cursor_report.hpp"

namespace korvel::platform {
namespace {

TEST(CursorReport, FoundAmongKeysTypedAheadOrNotAtAll) {
    struct Case {
        std::string bytes;
        bool found;
        int row;
        int column;
        std::size_t start;
        std::size_t length;
    };
    // In the second case "ab" fills offsets 0 and 1, so the report starts at 2, and its length 6
    // runs from ESC through R.
    const Case cases[] = {
        {"\x1b[12;40R", true, 12, 40, 0, 8},
        {"ab\x1b[1;1Rcd", true, 1, 1, 2, 6},
        {"\x1b[D\x1b[25;80R", true, 25, 80, 3, 8},  // an arrow key typed before it
        {"\x1b[1;5D", false, 0, 0, 0, 0},
        {"\x1b[12;40", false, 0, 0, 0, 0},         // not all there yet
        {"\x1b[;40R", false, 0, 0, 0, 0},
        {"\x1b[0;0R", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const CursorReportFind f = find_cursor_report(c.bytes);
        EXPECT_EQ(f.found, c.found) << c.bytes.substr(1);
        if (!c.found) continue;
        EXPECT_EQ(f.place.row, c.row);
        EXPECT_EQ(f.place.column, c.column);
        EXPECT_EQ(f.start, c.start);
        EXPECT_EQ(f.length, c.length);
    }
}

TEST(CursorReport, AReportCutShortIsSeenAsBegun) {
    struct Case {
        std::string bytes;
        bool begun;
    };
    // "ESC[;" is not begun, since a row digit must come before the semicolon.
    const Case cases[] = {
        {"\x1b", true},        {"\x1b[", true},      {"\x1b[12", true},   {"\x1b[12;", true},
        {"\x1b[12;4", true},   {"ab\x1b[1;", true},   {"\x1b[12;40R", false}, {"\x1b[;", false},
        {"\x1b[1;2;", false},  {"\x1bO", false},      {"abc", false},        {"", false},
        {"\x1b[12;40R\x1b[", true},  // a second one begun after the first
    };
    for (const Case& c : cases) EXPECT_EQ(cursor_report_begun(c.bytes), c.begun) << c.bytes.substr(1);
}

}  // namespace
}  // namespace korvel::platform
