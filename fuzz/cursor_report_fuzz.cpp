// Any bytes read after the cursor position was asked, forged or cut-off
// reports among them, checked against a literal model: the report is the
// first ESC [ row ; column R whose numbers are 1 to 9999 (leading zeros
// allowed). The bytes are also cut in two reads anywhere: a report that
// the cut splits is seen as begun after the first read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cursor_report.hpp"

using namespace korvel::platform;

namespace {

struct Found {
    bool found = false;
    std::size_t start = 0;
    std::size_t length = 0;
    int row = 0;
    int column = 0;
};

// Digits at `i`: their value when 1..9999, else 0; `i` moves past them all.
int number_at(std::string_view bytes, std::size_t& i) {
    const std::size_t first = i;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
    std::string_view digits = bytes.substr(first, i - first);
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 4) return 0;
    int value = 0;
    for (char d : digits) value = value * 10 + (d - '0');
    return value;
}

Found model(std::string_view bytes) {
    for (std::size_t start = 0; start + 1 < bytes.size(); ++start) {
        if (bytes.substr(start, 2) != "\x1b[") continue;
        std::size_t i = start + 2;
        const int row = number_at(bytes, i);
        if (row == 0 || i >= bytes.size() || bytes[i] != ';') continue;
        ++i;
        const int column = number_at(bytes, i);
        if (column == 0 || i >= bytes.size() || bytes[i] != 'R') continue;
        return Found{true, start, i + 1 - start, row, column};
    }
    return Found{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const Found want = model(bytes);
    const CursorReportFind got = find_cursor_report(bytes);
    if (got.found != want.found) std::abort();
    if (got.found && (got.start != want.start || got.length != want.length || got.place.row != want.row ||
                      got.place.column != want.column)) {
        std::abort();
    }
    // Cut in two reads.
    const std::size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
    const std::string_view first = bytes.substr(0, cut);
    const Found in_first = model(first);
    if (find_cursor_report(first).found != in_first.found) std::abort();
    if (want.found && !in_first.found && cut > want.start && !cursor_report_begun(first)) std::abort();
    return 0;
}
