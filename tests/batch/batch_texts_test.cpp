// The texts korvel-all reads and writes: lists of names, korvel's words on a
// document, the names of korvel's own outputs, the progress and summary
// lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/counts_text.hpp"
#include "batch/korvel_reply.hpp"
#include "batch/name_list.hpp"
#include "batch/own_outputs.hpp"

namespace korvel::batch {
namespace {

using namespace std::string_literals;

// Checks the text helpers of the batch tool on literal input, without running korvel. Names are
// split from a list, korvel's captured output and exit status are turned into one line per
// document, file names are matched to the documents they would come from, and counts are worded
// for progress and summary. Expected strings are compared exactly, so a change of wording or
// punctuation must be made here too.
TEST(NameList, SplitsAtTheChosenEndAndPassesOverEmptyNames) {
    EXPECT_EQ(split_names("a\nb c\n\nd", false), (std::vector<std::string>{"a", "b c", "d"}));
    // The s suffix keeps the NUL bytes inside the string; as a plain literal it would end at the
    // first one. With NUL as the end, the newline is an ordinary byte of the name "a\nb".
    EXPECT_EQ(split_names("a\nb\0c\0\0"s, true), (std::vector<std::string>{"a\nb", "c"}));
    EXPECT_EQ(split_names("x\r\n", false), (std::vector<std::string>{"x\r"}));  // bytes as they are
    EXPECT_TRUE(split_names("", false).empty());
    EXPECT_TRUE(split_names("\n\n", false).empty());
}

TEST(KorvelReply, LineForEachWayARunEnds) {
    struct Case {
        std::string output;
        int status;
        bool converted;
        std::string text;
    };
    // Success takes both a "created" line with a name in it and exit status 0: "File  created"
    // names nothing and is reported as it stands. An error report is cut before " in module",
    // except where that would leave an empty text. With no line to show, the exit status is given
    // instead.
    const std::vector<Case> cases = {
        {"\r\n\r\nFile ONE5.MTH created\r\nPress any key\r\n", 0, true, "converted to sub/ONE5.MTH"},
        {"\r\n\r\n\r\nFile not found in module KORVEL  at address 0F2C:00D9\r\n", 255, false, "File not found"},
        {"\r\n\r\nFilename too long.Maximum 7 characters.\r\nRename your file and restart the procedure.\r\nPress any key\r\n", 0,
         false, "Filename too long.Maximum 7 characters."},
        // Created, but the run failed afterwards: the report is the line.
        {"File ONE5.MTH created\r\nPress any key\r\nInput past end of file in module KORVEL  at address 0F2C:0155\r\n", 255,
         false, "Input past end of file"},
        // The last "created" line names the document.
        {"File A5.MTH created\nFile B5.MTH created\n", 0, true, "converted to sub/B5.MTH"},
        {"File  created\n", 0, false, "File  created"},
        {" in module KORVEL x\r\nother\r\n", 255, false, " in module KORVEL x"},
        {"", 0, false, "korvel ended with exit status 0"},
        {"\r\n\r\n", 143, false, "korvel ended with exit status 143"},
    };
    for (const Case& c : cases) {
        // The third argument is put before the created file's name, giving "sub/ONE5.MTH"; the
        // texts of failed runs do not carry it.
        const Reply reply = read_reply(c.output, c.status, "sub/");
        EXPECT_EQ(reply.converted, c.converted) << c.output;
        EXPECT_EQ(reply.text, c.text) << c.output;
    }
}

TEST(OwnOutputs, AnOutputIsNameFiveBesideItsDocumentInAnyCase) {
    DocumentNames names;
    for (const char* n : {"notes.mth", "MEMO.MTH", "MEMO5.MTH", "A.MTH", "X5.MTH"}) names.add(n);
    // The names are all added before seal, and source_of is asked only after it.
    names.seal();
    struct Case {
        const char* name;
        const char* source;  // nullptr: not an output
    };
    // The extension and the case are ignored and one final 5 is taken off: "MEMO55.MTH" leads to
    // MEMO5, not MEMO. MEMO5.MTH is a document and also an output of MEMO.MTH. X5.MTH is no output
    // because no document X was added, and "5.MTH" leaves no name at all.
    const std::vector<Case> cases = {
        {"NOTES5.MTH", "notes.mth"}, {"notes5.mth", "notes.mth"}, {"Notes5", "notes.mth"},
        {"MEMO5.MTH", "MEMO.MTH"},   {"memo5.txt", "MEMO.MTH"},   {"A5.MTH", "A.MTH"},
        {"MEMO55.MTH", "MEMO5.MTH"}, {"X5.MTH", nullptr},        {"NOTES.MTH", nullptr},
        {"5.MTH", nullptr},          {"NOTES6.MTH", nullptr},     {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto source = names.source_of(c.name);
        if (c.source == nullptr) {
            EXPECT_FALSE(source) << c.name;
        } else {
            // A missing source shows up as "(none)" in the failure message instead of an empty
            // optional being read.
            EXPECT_EQ(source.value_or("(none)"), c.source) << c.name;
        }
    }
    // The name ends at the first dot, not the last, so "sub.d.mth" gives SUB.
    EXPECT_EQ(korvel_name("sub.d.mth"), "SUB");
    EXPECT_TRUE(has_document_extension("a.mTh"));
    // An extension needs a name before it; ".MTH" alone does not count.
    EXPECT_FALSE(has_document_extension(".MTH"));
    EXPECT_FALSE(has_document_extension("a.MTHX"));
}

TEST(CountsText, GroupsDigitsAndNamesWhatIsLeft) {
    EXPECT_EQ(grouped(0), "0");
    EXPECT_EQ(grouped(999), "999");
    EXPECT_EQ(grouped(1000), "1,000");
    EXPECT_EQ(grouped(1234567), "1,234,567");

    // The fields are total, converted, failed and skipped. Progress counts failures as done: 1,231
    // + 3 = 1,234.
    Counts counts{10000, 1231, 3, 0};
    EXPECT_EQ(progress_text(counts), "1,234 of 10,000, 3 failed");
    counts.converted = 9997;
    EXPECT_EQ(summary_text(counts), "10,000 documents: 9,997 converted, 3 failed");
    EXPECT_EQ(summary_text(Counts{1, 1, 0, 0}), "1 document: 1 converted, 0 failed");
    EXPECT_EQ(summary_text(Counts{12, 6, 0, 6}), "12 documents: 6 converted, 0 failed, 6 skipped");
    // What is not started is the remainder: 1,000 - 400 - 1 - 2 = 597. This part and the skipped
    // one are left out at zero, while failed is shown even then.
    EXPECT_EQ(summary_text(Counts{1000, 400, 1, 2}), "1,000 documents: 400 converted, 1 failed, 2 skipped, 597 not started");
    EXPECT_EQ(summary_text(Counts{}), "0 documents: 0 converted, 0 failed");
}

}  // namespace
}  // namespace korvel::batch
