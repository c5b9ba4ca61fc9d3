// The body of the one pass over lines that cannot fail (line_pass.hpp),
// for one width of vectors. Included by each width's own file once, with
// KORVEL_PASS_TARGET set to the processor features that width is compiled
// for; the pass is a template over a record V of its vector operations:
//   V::kWidth                  bytes looked at in one step
//   V::first(in, out)          stores the kWidth bytes at `in` to `out` and
//                              gives the index of the first of them that
//                              needs a look (0 to 26, or 127), or kWidth
// (No include guard: each width's file includes it once.)

#include <cstddef>

#include "convert/call_sites.hpp"
#include "convert/continuation.hpp"
#include "convert/line_pass.hpp"
#include "convert/symbol_table.hpp"
#include "files/line_scan.hpp"
#include "files/line_window.hpp"

#ifndef KORVEL_PASS_TARGET
#error "KORVEL_PASS_TARGET names the features the pass is compiled for"
#endif

namespace korvel::convert {
namespace {

inline bool needs_a_look(unsigned char byte) { return byte <= files::kEndOfFileMark || byte == kEscapeByte; }

template <class V>
KORVEL_PASS_TARGET void line_pass_of(LinePass& pass) {
    using files::kCr;
    using files::kLf;
    files::LineWindow& w = *pass.window;
    const unsigned char* in = w.input + w.read;
    const unsigned char* const in_end = w.input + w.held;
    unsigned char* out = w.output + w.written;
    unsigned char* const out_end = files::window_output_end(w);
    const int sure_length = pass.sure_length;

    const unsigned char* line_start = in;  // the line being scanned
    const unsigned char* run_start = in;   // the run it belongs to (its first line)
    unsigned char* line_out = out;         // where the run's translation begins
    int pending = 0;                       // bytes the run has joined
    unsigned char* cut = nullptr;          // an escape whose code a join may complete
    long lines = 0;
    int last_length = -1;

    for (;;) {
        // Bytes that need no look, a vector at a time.
        for (;;) {
            if (in_end - in >= V::kWidth && out_end - out >= V::kWidth) {
                const int at = V::first(in, out);
                in += at;
                out += at;
                if (at == V::kWidth) continue;
                break;
            }
            if (in == in_end || out >= out_end) goto stop;  // the line is not whole, or finds no room
            if (needs_a_look(*in)) break;
            *out++ = *in++;
        }
        const unsigned char byte = *in;
        if (byte == kEscapeByte) {
            if (cut != nullptr) {
                if (out - cut >= kEscapeLength) out = detail::settle_cut_escape(cut, out);
                cut = nullptr;  // an escape byte inside its code: no code of the table
            }
            if (in_end - in < kEscapeLength) goto stop;  // its code may lie beyond the buffer
            // Escapes side by side are looked up one after the other.
            while (const std::uint8_t symbol = symbol_byte(in + 1)) {
                *out++ = symbol;
                in += kEscapeLength;
                if (in_end - in < kEscapeLength || *in != kEscapeByte || out >= out_end) goto looked;
            }
            // An escape byte that begins no known escape: its code may go on
            // in the next line when a join cuts it (the line's CR among the
            // four bytes behind it, or right behind its mark in the fourth).
            if (in[1] == kCr || in[2] == kCr || in[3] == kCr || in[4] == kCr ||
                (in_end - in > kEscapeLength && in[kEscapeLength] == kCr)) {
                cut = out;
            }
            *out++ = *in++;
        looked:
            continue;
        }
        if (byte == kCr) {
            const auto length = static_cast<int>(in - line_start);
            if (pending + length > sure_length || in + 1 == in_end) goto stop;  // the byte after the CR is not read yet
            const unsigned char* const next = in + (in[1] == kLf ? 2 : 1);
            if (length > 0 && in[-1] == kContinuationMark) {
                // Joined without its mark; the run stays open.
                --out;
                pending += length - 1;
                if (cut != nullptr && out - cut >= kEscapeLength) {
                    out = detail::settle_cut_escape(cut, out);
                    cut = nullptr;
                }
            } else {
                if (cut != nullptr) {
                    if (out - cut >= kEscapeLength) out = detail::settle_cut_escape(cut, out);
                    cut = nullptr;
                }
                if (files::free_log_rows(w) <= 0) goto stop;
                w.written = static_cast<std::size_t>(line_out - w.output);
                files::commit_lines(w, static_cast<std::size_t>(out - line_out), site::kWriteLine);
                out = w.output + w.written;
                line_out = out;
                pending = 0;
                run_start = next;
            }
            ++lines;
            last_length = length;
            in = next;
            line_start = next;
            continue;
        }
        if (byte == kLf || byte == files::kNul || byte == files::kEndOfFileMark) goto stop;
        *out++ = byte;  // another control byte: an ordinary one
        ++in;
    }
stop:
    w.written = static_cast<std::size_t>(line_out - w.output);
    w.read = static_cast<std::size_t>(line_start - w.input);
    pass.run_start = static_cast<std::size_t>(run_start - w.input);
    pass.lines = lines;
    pass.last_length = last_length;
}

}  // namespace
}  // namespace korvel::convert
