/*
 * Checks run error texts in two steps: the table that turns an error number into a message, and
 * the report that puts this message, the module name and the call site into one line. The table is
 * checked row by row and then by counting over a range of numbers, so that a text outside the
 * listed rows is noticed too. The report is compared byte for byte, with its line ends and the
 * padding after the module name.
 */
#include <gtest/gtest.h>

#include "errors/error_numbers.hpp"
#include "frame/error_report.hpp"
#include "errors/message_table.hpp"

namespace korvel::frame {
namespace {

using errors::error_text;

TEST(MessageTable, EveryRowAndUnprintableForTheRest) {
    struct Row { int number; const char* text; };
    const Row rows[] = {
        {2, "Syntax error"}, {5, "Illegal function call"}, {6, "Overflow"}, {7, "Out of memory"},
        {9, "Subscript out of range"}, {10, "Duplicate definition"}, {11, "Division by zero"},
        {13, "Type mismatch"}, {14, "Out of string space"}, {16, "String formula too complex"},
        {24, "Device timeout"}, {25, "Device fault"}, {27, "Out of paper"}, {40, "Variable required"},
        {51, "Internal error"}, {52, "Bad file name or number"}, {53, "File not found"},
        {54, "Bad file mode"}, {55, "File already open"}, {57, "Device I/O error"},
        {58, "File already exists"}, {59, "Bad record length"}, {61, "Disk full"},
        {62, "Input past end of file"}, {63, "Bad record number"}, {64, "Bad file name"},
        {67, "Too many files"}, {68, "Device unavailable"}, {69, "Communication-buffer overflow"},
        {70, "Permission denied"}, {71, "Disk not ready"}, {72, "Disk-media error"},
        {73, "Feature unavailable"}, {74, "Rename across disks"}, {75, "Path/File access error"},
        {76, "Path not found"}, {80, "Feature removed"},
        {errors::kStringSpaceCorrupt, "String space corrupt"}, {errors::kOutOfStackSpace, "Out of stack space"},
    };
    int with_text = 0;
    for (const Row& row : rows) EXPECT_EQ(error_text(row.number), row.text) << row.number;
    // The rows alone would not show a number that gained a text by mistake, so all of 1..255 is
    // counted. The two named constants lie outside that range, which is why 39 rows give 37.
    for (int n = 1; n <= 255; ++n) {
        if (error_text(n) != "Unprintable error") ++with_text;
    }
    EXPECT_EQ(with_text, 37);  // the rows above with numbers 1..255
    for (int n : {1, 12, 81, 255, 0, -3}) EXPECT_EQ(error_text(n), "Unprintable error") << n;
}

TEST(ErrorReport, ByteExactForEachShape) {
    // Segment and offset come out as four upper-case hex digits with leading zeros: {0x0F2C,
    // 0x00D9} gives 0F2C:00D9, and {0, 0} gives 0000:0000.
    struct Case { RunError error; const char* expected; };
    const Case cases[] = {
        {{53, {0x0F2C, 0x00D9}}, "\r\nFile not found in module KORVEL   at address 0F2C:00D9\r\n"},
        {{81, {0x0F2C, 0x0001}}, "\r\nUnprintable error in module KORVEL   at address 0F2C:0001\r\n"},
        {{errors::kStringSpaceCorrupt, {0x0ABC, 0xFFFF}}, "\r\nString space corrupt in module KORVEL   at address 0ABC:FFFF\r\n"},
        {{errors::kOutOfStackSpace, {0, 0}}, "\r\nOut of stack space in module KORVEL   at address 0000:0000\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_report(c.error), c.expected);
}

}  // namespace
}  // namespace korvel::frame
