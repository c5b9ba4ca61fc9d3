#pragma once
// Finding the terminal's cursor position report (ESC [ row ; column R) among
// the bytes read after asking for it; whatever else was read are keys typed
// ahead.

#include <cstddef>
#include <string_view>

#include "platform/terminal.hpp"

namespace korvel::platform {

struct CursorReportFind {
    bool found = false;
    CursorPlace place;
    std::size_t start = 0;   // where the report begins in the bytes
    std::size_t length = 0;  // its length
};

CursorReportFind find_cursor_report(std::string_view bytes);

// Whether the bytes end in the first part of a report (ESC, ESC [, ESC [
// row, ESC [ row ;, ESC [ row ; column): its rest is still on its way.
bool cursor_report_begun(std::string_view bytes);

}  // namespace korvel::platform
