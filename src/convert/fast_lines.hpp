#pragma once
// The conversion loop's way for the common lines: a line whole in the input
// buffer is taken from there, joined in place or translated straight into
// the output buffer, and the string store's accounting is worked out as
// arithmetic: exactly what reading, the continuation test, the join, the
// translation and the write would charge and release. While the lines and
// the runs they end are short enough that none of those demands can fail,
// one pass (line_pass.hpp) takes them all at once; any other common line is
// taken alone, its demands worked out one by one. A line for which any
// demand could fail, or that is not whole in the buffer, or holds an LF, a
// NUL or a byte 26, is left to the loop's general way, so that every error
// is raised by the same code at the same call site.

#include "convert/converter.hpp"

namespace korvel::convert {

namespace detail {
inline bool g_fast_lines = true;
inline long g_lines_taken_fast = 0;
}

// Whether the conversion loop takes common lines the fast way (on unless a
// test compares it with the general way).
inline void set_fast_lines(bool on) { detail::g_fast_lines = on; }
inline bool fast_lines() { return detail::g_fast_lines; }

// How many lines went the fast way since the program started.
inline long lines_taken_fast() { return detail::g_lines_taken_fast; }

// Converts lines of the input channel onto the output channel while they are
// common lines; returns at the first one that is not (or at the input's end,
// which the loop's own test then finds). Leaves the state, the channels and
// the store exactly as the general way would have left them after the same
// lines.
void convert_fast_lines(ConverterState& state, int input, int output);

}  // namespace korvel::convert
