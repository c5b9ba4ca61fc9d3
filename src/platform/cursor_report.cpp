/*
 * Scans the bytes from left to right for the first complete report and gives its place and extent,
 * so that a caller can tell it from the bytes around it. A candidate that breaks off or holds a
 * bad number only moves the scan on by one byte.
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
        // Checked after each digit, so value never passes 99999 and cannot overflow.
        if (value > kLargestCoordinate) return false;
        ++i;
    }
    return i > first;
}

}  // namespace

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
        // With two keys typed ahead of ESC[12;5R, start is 2, i stands on the R at 8 and the
        // length is 7.
        return CursorReportFind{true, CursorPlace{row, column}, start, i + 1 - start};
    }
    return CursorReportFind{};
}

}  // namespace korvel::platform
