/*
 * Turns a run-time error number into its report text by walking a constant table from the top; a
 * number without a row gets a fixed fallback text, so the lookup has no failing case.
 */
#include "errors/message_table.hpp"

#include "errors/error_numbers.hpp"

namespace korvel::errors {
namespace {

// Rows 3, 4, 19, 20, 50 and 56 belong to operations korvel does not have and
// can never be raised; they carry no text here and read "Unprintable error".
struct MessageRow {
    int number;
    std::string_view text;
};

// The rows up to 80 hold literals, so a number changed in error_numbers.hpp must be changed here
// too. The search does not need the ascending order, but a second row with the same number would
// never be reached.
constexpr MessageRow kMessages[] = {
    {2, "Syntax error"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {40, "Variable required"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {80, "Feature removed"},
    {kStringSpaceCorrupt, "String space corrupt"},
    {kOutOfStackSpace, "Out of stack space"},
};

}  // namespace

// On either way out the view refers to a string literal, so it stays valid for the whole run.
std::string_view error_text(int number) {
    for (const MessageRow& row : kMessages) {
        if (row.number == number) return row.text;
    }
    return "Unprintable error";
}

}  // namespace korvel::errors
