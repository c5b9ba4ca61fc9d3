/*
 * Checks how name_documents forms the input and output names from the command tail, and how it
 * refuses a name that is too long. The tail is put in upper case and cut at its first dot, then
 * .MTH or 5.MTH is added. A refusal writes its message, waits at the prompt and ends the program
 * by throwing ProgramEnd.
 */
#include <gtest/gtest.h>

#include "convert/converter.hpp"
#include "frame/program.hpp"
#include "errors/raise.hpp"
#include "support/fake_streams.hpp"

namespace korvel::convert {
namespace {

TEST(DocumentNames, FromTheCommandTail) {
    struct Case { std::string tail, input, output; };
    // The first dot counts even inside a path, so "..\DOC" leaves an empty name. Trailing blanks
    // are kept as part of the name.
    const Case cases[] = {
        {" DOC", "DOC.MTH", "DOC5.MTH"},
        {" doc.txt", "DOC.MTH", "DOC5.MTH"},
        {" A.B.C", "A.MTH", "A5.MTH"},
        {" ABCDEFG", "ABCDEFG.MTH", "ABCDEFG5.MTH"},
        {" ABCDEFG.LONGEXT", "ABCDEFG.MTH", "ABCDEFG5.MTH"},
        {" C:X", "C:X.MTH", "C:X5.MTH"},
        {" ..\\DOC", ".MTH", "5.MTH"},
        {"", ".MTH", "5.MTH"},
        {" doc  ", "DOC  .MTH", "DOC  5.MTH"},
    };
    for (const Case& c : cases) {
        testing::FakeStreamsScope scope;
        scope.streams().tail = c.tail;
        {
            ConverterState state;
            name_documents(state);
            EXPECT_EQ(state.input_name.view(), c.input) << c.tail;
            EXPECT_EQ(state.output_name.view(), c.output) << c.tail;
        }
        EXPECT_EQ(scope.streams().output, "\r\n\r\n") << c.tail;
    }
}

TEST(DocumentNames, ANameOfMoreThanSevenIsRefusedAfterThePrompt) {
    // The limit covers everything before the dot, drive, path and trailing blanks included: "doc"
    // with five blanks is eight characters.
    for (const char* tail : {" ABCDEFGH", " abcdefgh.mth", " C:\\DOCS\\X", " doc     "}) {
        testing::FakeStreamsScope scope;
        scope.streams().tail = tail;
        scope.streams().input = "\r\n";
        bool ended = false;
        try {
            ConverterState state;
            name_documents(state);
        } catch (const errors::ProgramEnd& end) {
            // A break also arrives as ProgramEnd, so is_break must be false to show an ordinary
            // end.
            ended = !end.is_break;
        }
        EXPECT_TRUE(ended) << tail;
        EXPECT_EQ(scope.streams().output,
                  "\r\n\r\nFilename too long.Maximum 7 characters.\r\n"
                  "Rename your file and restart the procedure.\r\n"
                  "Press any key\r\n") << tail;
    }
}

}  // namespace
}  // namespace korvel::convert
