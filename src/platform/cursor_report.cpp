/*
 * Recognises a terminal's cursor position report, ESC [ row ; column R, among other bytes: one
 * scan takes the first complete report, the other tells whether the bytes end in an unfinished
 * one. Neither keeps state, so the pieces of a split report must be passed together.
 */
#include "platform/cursor_report.hpp"

namespace korvel::platform {
namespace {

constexpr int kLargestCoordinate = 9999;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a number at `i`; false when there is none or it is out of range.
bool read_number(std::string_view bytes, std::size_t& i, int& value) {
    const std::size_t first = i;
    value = 0;
    while (i < bytes.size() && is_digit(bytes[i])) {
        value = value * 10 + (bytes[i] - '0');
        // Checked after each digit, so the multiplication never starts from more than 9999 and
        // cannot overflow.
        if (value > kLargestCoordinate) return false;
        ++i;
    }
    return i > first;
}

std::size_t skip_digits(std::string_view bytes, std::size_t i) {
    while (i < bytes.size() && is_digit(bytes[i])) ++i;
    return i;
}

}  // namespace

bool cursor_report_begun(std::string_view bytes) {
    const std::size_t start = bytes.rfind('\x1b');
    if (start == std::string_view::npos) return false;
    std::size_t i = start + 1;
    if (i == bytes.size()) return true;
    if (bytes[i] != '[') return false;
    i = skip_digits(bytes, i + 1);
    if (i == bytes.size()) return true;
    // At least one row digit must precede the semicolon: ESC [ ; is refused.
    if (bytes[i] != ';' || i == start + 2) return false;
    // A complete report stops at its R, short of the end, and gives false.
    return skip_digits(bytes, i + 1) == bytes.size();
}

CursorReportFind find_cursor_report(std::string_view bytes) {
    for (std::size_t start = 0; start + 1 < bytes.size(); ++start) {
        if (bytes[start] != '\x1b' || bytes[start + 1] != '[') continue;
        std::size_t i = start + 2;
        int row = 0;
        int column = 0;
        if (!read_number(bytes, i, row) || i >= bytes.size() || bytes[i] != ';') continue;
        ++i;
        if (!read_number(bytes, i, column) || i >= bytes.size() || bytes[i] != 'R') continue;
        if (row < 1 || column < 1) continue;
        // The length counts the R: for ab ESC [12;40R, start is 2, i is 9, the length 8.
        return CursorReportFind{true, CursorPlace{row, column}, start, i + 1 - start};
    }
    return CursorReportFind{};
}

}  // namespace korvel::platform
