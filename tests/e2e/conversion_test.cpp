/*
 * Runs korvel on small documents in fresh directories and compares exit status, console text and
 * output bytes exactly. Most tests go through convert, which writes DOC.MTH, runs korvel with the
 * argument doc and reads DOC5.MTH back. Tests that need other files, other arguments or none set
 * up their own directory. The expected console text is built from kStart and then created or
 * report, so a change in the program's wording is made there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

constexpr char kStart[] = "\r\n\r\n";

std::string created(const std::string& output_name) {
    return std::string(kStart) + "File " + output_name + " created\r\nPress any key\r\n";
}

// Unlike created, this leaves kStart out, because a report can also follow text already on the
// console. Its leading line end closes an unfinished line such as the closing prompt.
std::string report(const std::string& message, const std::string& address) {
    return "\r\n" + message + " in module KORVEL   at address " + address + "\r\n";
}

// Ends every element with CR LF, the last one too, so {"", ""} is a document of two empty lines. A
// document without a final line end has to be written out as a plain string.
std::string lines(const std::vector<std::string>& ls) {
    std::string doc;
    for (const std::string& l : ls) doc += l + "\r\n";
    return doc;
}

struct Converted {
    RunResult run;
    std::string output;
    bool output_exists;
};

// The directory lasts only for this call, so the output is read into the result before returning.
// The default answer is Enter at the closing prompt; an empty answer makes the prompt meet the end
// of its input.
Converted convert(const std::string& document, const std::string& answer = "\r\n") {
    TempDir dir;
    write_file(dir.file("DOC.MTH"), document);
    Converted c;
    c.run = run_korvel(dir.path(), {"doc"}, answer);
    c.output_exists = file_exists(dir.file("DOC5.MTH"));
    c.output = read_file(dir.file("DOC5.MTH"));
    return c;
}

// Only a mark that is the very last character continues a line, and just that one is dropped:
// "A~~" and "B" give "A~B", while "A~ " is complete. An empty line can end a run, so "~~", ""
// gives "~". A line still pending at the end of the document is not written, as "A", "B~" shows.
TEST(Conversion, JoiningContinuedLines) {
    struct Case { std::vector<std::string> in; std::vector<std::string> out; };
    const std::vector<Case> cases = {
        {{"A~", "B~", "Z"}, {"ABZ"}},
        {{"A~", ""}, {"A"}},
        {{"A~", "~", "B"}, {"AB"}},
        {{"A", "~", "B"}, {"A", "B"}},
        {{"A~~", "B"}, {"A~B"}},
        {{"A~ ", "B"}, {"A~ ", "B"}},
        {{"A", "B~"}, {"A"}},
        {{"", ""}, {"", ""}},
        {{"x~y", "~~", "", "end"}, {"x~y", "~", "end"}},
    };
    for (const Case& c : cases) {
        const Converted r = convert(lines(c.in));
        EXPECT_EQ(r.run.status, 0);
        EXPECT_EQ(r.run.out, created("DOC5.MTH"));
        EXPECT_EQ(r.output, lines(c.out)) << lines(c.in);
    }
}

// An escape is byte 7F and four digits of a known code, in lower case. Anything else stays byte
// for byte: an unknown code, upper-case digits, too few digits, or a first 7F followed by another.
TEST(Conversion, SymbolEscapesThroughADocument) {
    const std::string e = "\x7f";
    struct Case { std::string in, out; };
    const std::vector<Case> cases = {
        {"x" + e + "03b1y", "x\xe0y"},
        {e + "03b1" + e + "03b2", "\xe0\xe1"},
        {e + "2211" + e + "2211" + e + "2211", "\xe4\xe4\xe4"},
        {e + e + "03b1", e + "\xe0"},
        {e + "03c0" + e + "03b1", e + "03c0\xe0"},
        {e + "03B1", e + "03B1"},
        {"ab" + e + "03b", "ab" + e + "03b"},
        {e + "03c4" + e + "03a6" + e + "03bc" + e + "00b5", "\xe8\xe8\xe6\xe6"},
        {"plain \x80\xff text", "plain \x80\xff text"},
    };
    // All cases share one run, each on its own line, so the short escape "03b" cannot take its
    // missing digit from the next case.
    std::string in, out;
    for (const Case& c : cases) {
        in += c.in + "\r\n";
        out += c.out + "\r\n";
    }
    const Converted r = convert(in);
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.output, out);
}

TEST(Conversion, AllThirtyFourCodes) {
    // Paired with bytes by position, so both arrays and the loop's bound must change together. Two
    // bytes serve two codes each: 03bc and 00b5 give 230, 03c4 and 03a6 give 232.
    const char* codes[] = {"03b1", "03b2", "03b3", "03b4", "03b5", "e7c5", "03b7", "03b8", "03b9",
                           "03ba", "03bb", "03bc", "00b5", "03bd", "03be", "e7c2", "03c1", "03c3",
                           "03c4", "03c5", "03c6", "03c8", "03c9", "e7c4", "0394", "0398", "039b",
                           "039e", "220f", "2211", "03a5", "03a6", "03a8", "03a9"};
    const unsigned char bytes[] = {224, 225, 166, 235, 238, 189, 252, 233, 190, 193, 168, 230,
                                   230, 254, 195, 227, 167, 229, 232, 171, 197, 215, 247, 226,
                                   185, 186, 173, 155, 210, 228, 209, 232, 188, 234};
    std::string in, out;
    for (int i = 0; i < 34; ++i) {
        in += std::string("\x7f") + codes[i];
        out += static_cast<char>(bytes[i]);
    }
    EXPECT_EQ(convert(in + "\r\n").output, out + "\r\n");
}

TEST(Conversion, AnEscapeSplitOverAContinuationIsTranslated) {
    // Neither line holds a whole code; it exists only after the join, so translation has to come
    // after joining. The literal is split because \x would otherwise take the digits 03 as its
    // own.
    EXPECT_EQ(convert("a\x7f" "03~\r\nb1z\r\n").output, "a\xe0z\r\n");
}

TEST(Conversion, AnEmptyDocumentGivesAnEmptyOutput) {
    const Converted r = convert("");
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, created("DOC5.MTH"));
    EXPECT_TRUE(r.output_exists);
    EXPECT_EQ(r.output, "");
}

TEST(Conversion, TextFileRulesOfTheInput) {
    // Byte 26 ends the document, so C is not read.
    EXPECT_EQ(convert("A\r\nB\r\n\x1a" "C\r\n").output, "A\r\nB\r\n");
    // CR ends a line and an LF right after it goes with it, so the second CR makes an empty line;
    // an LF alone, as in the next case, is data.
    EXPECT_EQ(convert("A\r\r\nB").output, "A\r\n\r\nB\r\n");
    EXPECT_EQ(convert("A\nB\r\n").output, "A\nB\r\n");
    // The explicit length 5 keeps the zero byte in the document; without it the string would end
    // after A.
    EXPECT_EQ(convert(std::string("A\0B\r\n", 5)).output, "AB\r\n");
    EXPECT_EQ(convert("ABC").output, "ABC\r\n");
}

// The argument's extension is replaced: Doc.txt reads doc.mth and writes DOC5.MTH.
TEST(Conversion, AnOldOutputIsReplacedAndTheCaseOfNamesOnDiskDoesNotMatter) {
    TempDir dir;
    write_file(dir.file("doc.mth"), "new\r\n");
    write_file(dir.file("DOC5.MTH"), "old old old old\r\n");
    const RunResult r = run_korvel(dir.path(), {"Doc.txt"}, "\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, created("DOC5.MTH"));
    EXPECT_EQ(read_file(dir.file("DOC5.MTH")), "new\r\n");
}

TEST(Conversion, AMissingInputAfterTheOldOutputWasRemoved) {
    TempDir dir;
    write_file(dir.file("DOC5.MTH"), "old\r\n");
    const RunResult r = run_korvel(dir.path(), {"doc"}, "\r\n");
    EXPECT_EQ(r.status, 255);
    // The old output is removed before the input is opened, so this failure leaves neither.
    EXPECT_EQ(r.out, std::string(kStart) + report("File not found", "0F2C:00D9"));
    EXPECT_FALSE(file_exists(dir.file("DOC5.MTH")));
}

TEST(Conversion, TheEmptyNameIsABadFileNameAndTouchesNoFile) {
    TempDir dir;
    const RunResult r = run_korvel(dir.path(), {}, "\r\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, std::string(kStart) + report("Bad file name", "0F2C:00D9"));
    EXPECT_FALSE(file_exists(dir.file("5.MTH")));
}

TEST(Conversion, ATooLongPendingLineKeepsTheLinesWrittenBefore) {
    std::string doc = "first\r\nsecond\r\n";
    // The pieces add up to 40,000 letters, and the run ends at the join, before "last" is reached.
    for (int i = 0; i < 200; ++i) doc += std::string(200, 'a' + i % 26) + "~\r\n";
    doc += "last\r\n";
    const Converted r = convert(doc);
    EXPECT_EQ(r.run.status, 255);
    EXPECT_EQ(r.run.out, std::string(kStart) + report("Out of string space", "0F2C:0145"));
    EXPECT_EQ(r.output, "first\r\nsecond\r\n");
}

// A line is gathered in pieces, each join holding the old and the new copy,
// so the store runs out long before a line reaches the string limit.
TEST(Conversion, ALongLineMeetsTheStoreBeforeTheStringLimit) {
    const Converted fits = convert("ok\r\n" + std::string(20000, 'x') + "\r\n");
    EXPECT_EQ(fits.run.status, 0);
    EXPECT_EQ(fits.output, "ok\r\n" + std::string(20000, 'x') + "\r\n");
    const Converted r = convert("ok\r\n" + std::string(32767, 'x') + "\r\n");
    EXPECT_EQ(r.run.status, 255);
    EXPECT_EQ(r.output, "ok\r\n");
    // This address belongs to reading a line; the join of a continued line reports 0145.
    EXPECT_EQ(r.run.out, std::string(kStart) + report("Out of string space", "0F2C:0112"));
}

TEST(Conversion, AnEmptyInputAtTheClosingPromptComesAfterTheDocumentIsComplete) {
    const Converted r = convert("one\r\ntwo~\r\nthree\r\n", "");
    EXPECT_EQ(r.run.status, 255);
    EXPECT_EQ(r.output, "one\r\ntwothree\r\n");
    EXPECT_EQ(r.run.out, std::string(kStart) + "File DOC5.MTH created\r\nPress any key" +
                             report("Input past end of file", "0F2C:01D0"));
}

// Byte 3 ends the run with status 0, and *Break* follows the prompt on the same line with no line
// end.
TEST(Conversion, TheBreakAtTheClosingPrompt) {
    const Converted r = convert("one\r\n", "\x03");
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.output, "one\r\n");
    EXPECT_EQ(r.run.out, std::string(kStart) + "File DOC5.MTH created\r\nPress any key*Break*");
}

// The length check counts the whole argument, directory included: nodirs\x has 8 characters and
// gets the message with status 0, though nothing is converted. no\x has 4, passes, and fails at
// the first open, whose address 00A6 all the reports here carry.
TEST(Conversion, DeviceWordsAndBadNames) {
    struct Case { std::string name, out; int status; };
    const std::vector<Case> cases = {
        {"LPT1:", std::string(kStart) + report("Bad file mode", "0F2C:00A6"), 255},
        {"KYBD:", std::string(kStart) + report("Bad file mode", "0F2C:00A6"), 255},
        {"COM1:", std::string(kStart) + report("Bad file name", "0F2C:00A6"), 255},
        {"PIPE:", std::string(kStart) + report("Feature removed", "0F2C:00A6"), 255},
        {"A+B", std::string(kStart) + report("Bad file name", "0F2C:00A6"), 255},
        {"D:X", std::string(kStart) + report("Device unavailable", "0F2C:00A6"), 255},
        {"nodirs\\x", std::string(kStart) + "Filename too long.Maximum 7 characters.\r\n"
                                          "Rename your file and restart the procedure.\r\n"
                                          "Press any key\r\n", 0},
        {"no\\x", std::string(kStart) + report("Path not found", "0F2C:00A6"), 255},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const RunResult r = run_korvel(dir.path(), {c.name}, "\r\n");
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
}

}  // namespace
}  // namespace korvel::testing
