// The first line of a continued run: its join to the empty pending line
// builds the new pending line while the line read and its left part are
// live, about three copies of the line, so a long first line of a run meets
// the string store where a second copy of it would still fit.

#include <gtest/gtest.h>

#include <string>

#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

TEST(ContinuedRun, TheFirstLineOfARunNeedsRoomForThreeCopies) {
    struct Case {
        std::size_t length;  // of the first line, its mark included
        bool converted;
    };
    const Case cases[] = {{17000, true}, {19000, true}, {22000, false}, {25000, false}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string first(c.length - 1, 'r');
        write_file(dir.file("DOC.MTH"), "before\r\n" + first + "~\r\nend\r\nafter\r\n");
        const RunResult r = run_korvel(dir.path(), {"doc"}, "\r\n");
        if (c.converted) {
            EXPECT_EQ(r.status, 0) << c.length;
            EXPECT_EQ(r.out, "\r\n\r\nFile DOC5.MTH created\r\nPress any key\r\n") << c.length;
            EXPECT_TRUE(read_file(dir.file("DOC5.MTH")) == "before\r\n" + first + "end\r\nafter\r\n") << c.length;
        } else {
            EXPECT_EQ(r.status, 255) << c.length;
            EXPECT_EQ(r.out, "\r\n\r\n\r\nOut of string space in module KORVEL   at address 0F2C:0145\r\n") << c.length;
            EXPECT_EQ(read_file(dir.file("DOC5.MTH")), "before\r\n") << c.length;
        }
    }
}

}  // namespace
}  // namespace korvel::testing
