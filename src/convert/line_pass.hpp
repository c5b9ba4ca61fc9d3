#pragma once
// The one pass over a stretch of lines that cannot fail: while every line
// and the run it ends are short enough that no demand of reading, joining,
// translating or writing can meet the store's limits, lines are copied from
// the input buffer into the output buffer once, translated on the way, a run
// of continued lines joined in its place there (an escape cut by a join
// made whole once the bytes behind it have arrived), and each complete line
// committed with its 512-byte transfers; a stretch of plain lines (no mark,
// no CR or LF alone, no NUL or byte 26, each short enough for one 512-byte
// transfer) is taken 64 bytes at a time and committed at once. The pass
// stops in front of the first line it cannot take so; what a run it leaves
// open holds is left in the input buffer for the caller.
//
// The pass is built for several widths of the processor's vectors, chosen
// once when it is first used.

#include <cstdint>
#include <span>
#include <string_view>

#include "files/line_window.hpp"

namespace korvel::convert {

struct LinePass {
    files::LineWindow* window = nullptr;
    int sure_length = 0;    // the longest run joined with its line that the pass takes
    // Where it stopped: the lines taken, the length of the last of them
    // (-1 for none), and the input position where the open run it leaves
    // began (the window's read position when it leaves none).
    long lines = 0;
    int last_length = -1;
    std::size_t run_start = 0;
};

// One implementation of the pass.
struct LinePassKind {
    std::string_view name;
    void (*run)(LinePass& pass);
    bool (*usable)();  // whether this processor runs it
};

// Every implementation built, the widest first.
std::span<const LinePassKind> line_pass_kinds();

// The pass in use: the widest this processor runs, unless a test chose
// another (by name; false when none of that name is usable).
void run_line_pass(LinePass& pass);
bool choose_line_pass(std::string_view name);
std::string_view line_pass_in_use();

namespace detail {

// What a stretch of plain lines looks for in 64 bytes at `in`, bit i for
// the byte at in + i: `stops`, where the stretch ends or needs a look (a
// NUL, a byte 26, the escape byte, an LF with no CR in front, a byte that is
// no LF behind a CR, a CR behind the continuation mark), and `lfs`, the LFs.
struct StretchMarks {
    std::uint64_t stops;
    std::uint64_t lfs;
};

// An escape whose code was cut by a join, at `escape` in the output, once
// `end` lies at least an escape's length behind it: its code replaced by its
// byte when it is known (the bytes behind moved 4 forward). The new end.
unsigned char* settle_cut_escape(unsigned char* escape, unsigned char* end);

}  // namespace detail

}  // namespace korvel::convert
