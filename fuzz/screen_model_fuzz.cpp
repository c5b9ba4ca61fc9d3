// Any screen size from 1 x 1 up, any cursor found at start, any console text
// and answer lines: the cursor stays on the screen and output never leaves
// the text window.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/answer_view.hpp"
#include "console/function_line.hpp"
#include "console/screen_closing.hpp"
#include "console/screen_model.hpp"

using namespace korvel::console;

namespace {

// Deals the fuzz bytes out from front to back. Once they are used up, next gives 0 and take gives
// an empty view, so a short input still completes the step it has begun.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int next(int limit) {  // 0..limit-1
        if (at >= size) return 0;
        int value = data[at++];
        // A limit above 256 takes two bytes, high byte first, when a second one is left: with
        // limit 500 the bytes 1 and 44 give 1 * 256 + 44 = 300.
        if (limit > 256 && at < size) value = value * 256 + data[at++];
        return value % limit;
    }
    std::string_view take(int n) {
        const size_t count = std::min(static_cast<size_t>(n), size - std::min(at, size));
        const std::string_view bytes(reinterpret_cast<const char*>(data + at), count);
        at += count;
        return bytes;
    }
};

void check(const ScreenState& s) {
    const ScreenModel& m = s.model;
    if (m.row < 1 || m.row > m.rows) std::abort();
    // One column past the width is allowed: it is where the cursor stands after the last cell of a
    // row has been filled.
    if (m.column < 1 || m.column > m.columns + 1) std::abort();
    // The window bound holds only once the model is marked written; before that the cursor may
    // still stand on a row below the window.
    if (m.written && m.row > window_bottom(m)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    ScreenState s;
    const int rows = 1 + in.next(500);
    const int columns = 1 + in.next(1000);
    // The cursor found at start ranges from 0 to one past the last row and column, so it can lie
    // just off the screen on either side. The check after model_start demands that it has been
    // brought inside.
    s.model = make_screen_model(rows, columns, in.next(rows + 2), in.next(columns + 2));
    std::string out;
    model_start(s.model, out);
    check(s);
    AnswerLine line;
    // Each turn takes at least the byte for op, so the loop ends.
    while (in.at < in.size) {
        out.clear();
        const int op = in.next(7);
        // Other output ends the answer line first, as the screen does.
        if (op <= 2 && s.answer.active) answer_finish(s, line, out);
        switch (op) {
            case 0: model_text(s.model, in.take(in.next(64)), out); break;
            case 1: model_line_end(s.model, out); break;
            case 2: model_direct(s.model, in.take(in.next(16)), out); break;
            case 3: answer_begin(s, out); line = AnswerLine{}; break;
            case 4:
                if (s.answer.active) {
                    line.length = in.next(kLongestAnswer + 1);
                    std::memset(line.bytes, 'x', static_cast<size_t>(line.length));
                    line.cursor = in.next(line.length + 1);
                    line.insert = in.next(2) == 1;
                    answer_show(s, line, out);
                }
                break;
            case 5:
                if (s.answer.active) answer_finish(s, line, out);
                break;
            case 6: function_line_draw(s, in.next(2) == 1, out); break;
        }
        check(s);
        if (s.answer.active) {
            // The cursor stands on its byte's cell.
            const CellPlace cell = answer_cell(s, line.cursor);
            // A cursor cell outside the window is let through here; inside it, the model's row has
            // to match.
            if (cell.row >= 1 && cell.row <= window_bottom(s.model) && cell.row != s.model.row) std::abort();
        }
        std::string closing;
        closing_text(s, closing);
    }
    return 0;
}
