// Any screen size, any cursor found at start, any console text and answer
// lines: the cursor stays on the screen, output never leaves the text
// window, and the bytes the model sends, fed to a terminal emulator
// (libvterm), put that terminal's cursor where the model has it and show in
// every cell of the window what the model holds there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/answer_view.hpp"
#include "console/function_line.hpp"
#include "console/glyphs.hpp"
#include "console/screen_closing.hpp"
#include "console/screen_model.hpp"

#if KORVEL_HAVE_VTERM
#include <vterm.h>
#endif

using namespace korvel::console;

namespace {

// Turns the fuzzer's bytes into choices. Reading past the end gives zeros and empty views, so
// every input, even an empty one, drives a full run.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int next(int limit) {  // 0..limit-1
        if (at >= size) return 0;
        int value = data[at++];
        // One byte cannot reach limits above 256, so a second is added as the low byte when there
        // is one: with limit 300, bytes 2 and 10 give 522 % 300 = 222.
        if (limit > 256 && at < size) value = value * 256 + data[at++];
        return value % limit;
    }
    std::string_view take(int n) {
        // Near the end the view is shorter than n. It points into the fuzzer's data without a
        // copy.
        const size_t count = std::min(static_cast<size_t>(n), size - std::min(at, size));
        const std::string_view bytes(reinterpret_cast<const char*>(data + at), count);
        at += count;
        return bytes;
    }
};

void check(const ScreenState& s) {
    const ScreenModel& m = s.model;
    if (m.row < 1 || m.row > m.rows) std::abort();
    // Column columns + 1 is allowed: the last cell of a row is filled and the cursor has not yet
    // moved to the next row.
    if (m.column < 1 || m.column > m.columns + 1) std::abort();
    // The cursor may stand below the text window only as long as the model has written nothing.
    if (m.written && m.row > window_bottom(m)) std::abort();
}

#if KORVEL_HAVE_VTERM
// The emulator, fed everything the model sends.
class Emulator {
public:
    Emulator(int rows, int columns) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    // The screen belongs to the VTerm and goes with it, so only vt_ is freed; a copied Emulator
    // would free it twice.
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    void compare(const ScreenModel& m) {
        VTermPos cursor{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
        // libvterm counts from 0 and holds its cursor on the last column after filling it, so on
        // 80 columns the model's column 81 must match the emulator's 79.
        if (cursor.row + 1 != m.row || cursor.col + 1 != std::min(m.column, m.columns)) std::abort();
        for (int row = 1; row <= window_bottom(m); ++row) {
            for (int column = 1; column <= m.columns; ++column) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
                // A cell that was never written or has been erased holds 0, which counts as a
                // space here.
                const char32_t shown = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
                if (shown != glyph_code_point(model_cell(m, row, column))) std::abort();
            }
        }
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
};
#else
// Without libvterm the same calls do nothing, and only the checks on the model itself remain.
class Emulator {
public:
    Emulator(int, int) {}
    void feed(const std::string&) {}
    void compare(const ScreenModel&) {}
};
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    ScreenState s;
    const int rows = 1 + in.next(40);
    const int columns = 1 + in.next(120);
    // The cursor found at start runs from 0 to one past each edge, so 25 rows give 0 to 26 and
    // places off the screen are tried too.
    s.model = make_screen_model(rows, columns, in.next(rows + 2), in.next(columns + 2));
    Emulator emulator(s.model.rows, s.model.columns);
    std::string out;
    model_start(s.model, out);
    emulator.feed(out);
    check(s);
    emulator.compare(s.model);
    AnswerLine line;
    // Each round uses up at least the byte that picks the operation, so the loop ends.
    while (in.at < in.size) {
        out.clear();
        const int op = in.next(7);
        // Other output ends the answer line first, as the screen does.
        if (op <= 2 && s.answer.active) answer_finish(s, line, out);
        switch (op) {
            case 0: model_text(s.model, in.take(in.next(64)), out); break;
            case 1: model_line_end(s.model, out); break;
            case 2: model_direct(s.model, in.take(in.next(16)), out); break;
            case 3: {
                s.prompt = std::string(in.take(in.next(20)));
                answer_begin(s, out);
                line = AnswerLine{};
                break;
            }
            case 4:
                if (s.answer.active) {
                    line.length = in.next(kLongestAnswer + 1);
                    const std::string_view bytes = in.take(line.length);
                    // The bytes left may be fewer than the length: length 10 with 4 left gives
                    // those 4 and then six x.
                    std::memset(line.bytes, 'x', static_cast<size_t>(line.length));
                    std::memcpy(line.bytes, bytes.data(), bytes.size());
                    // The cursor may equal the length, which places it after the last byte.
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
        emulator.feed(out);
        emulator.compare(s.model);
        if (s.answer.active) {
            // The cursor stands on its byte's cell.
            const CellPlace cell = answer_cell(s, line.cursor);
            // Only an answer cell whose row lies inside the window is held against the cursor's
            // row.
            if (cell.row >= 1 && cell.row <= window_bottom(s.model) && cell.row != s.model.row) std::abort();
        }
        // The closing text is built from every state reached but kept out of the emulator, since
        // the session goes on.
        std::string closing;
        closing_text(s, closing);
    }
    return 0;
}
