// Any bytes read after the cursor position was asked, forged or cut-off
// reports among them: a report found lies inside the bytes, has the form
// ESC [ row ; column R and places the cursor on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cursor_report.hpp"

using namespace korvel::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CursorReportFind f = find_cursor_report(bytes);
    if (!f.found) return 0;
    if (f.length < 6 || f.start + f.length > bytes.size()) std::abort();
    if (bytes[f.start] != '\x1b' || bytes[f.start + 1] != '[' || bytes[f.start + f.length - 1] != 'R') std::abort();
    if (f.place.row < 1 || f.place.column < 1 || f.place.row > 9999 || f.place.column > 9999) std::abort();
    // Nothing before it is a whole report.
    if (find_cursor_report(bytes.substr(0, f.start + f.length - 1)).found) std::abort();
    return 0;
}
