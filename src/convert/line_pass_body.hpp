// The body of the one pass over lines that cannot fail (line_pass.hpp),
// for one width of vectors. Included by each width's own file once, with
// KORVEL_PASS_TARGET set to the processor features that width is compiled
// for, KORVEL_PASS_NAME to the name of its pass in detail and
// KORVEL_PASS_VECTORS to its record V of vector operations, over which the
// pass is a template:
//   V::kWidth                  bytes looked at in one step
//   V::looks(in, out)          stores the kWidth bytes at `in` to `out` and
//                              gives a mask of those that need a look (0 to
//                              26, or 127), 0 when none does
//   V::first(mask)             the index of the first byte the mask tells
// (No include guard: each width's file includes it once.)

#include <algorithm>
#include <cstddef>

#include "convert/call_sites.hpp"
#include "convert/continuation.hpp"
#include "convert/line_pass.hpp"
#include "convert/symbol_table.hpp"
#include "files/line_scan.hpp"
#include "files/line_window.hpp"

#if !defined(KORVEL_PASS_TARGET) || !defined(KORVEL_PASS_NAME) || !defined(KORVEL_PASS_VECTORS)
#error "KORVEL_PASS_TARGET, KORVEL_PASS_NAME and KORVEL_PASS_VECTORS name the width's features, pass and vectors"
#endif

namespace korvel::convert {
namespace {

inline bool needs_a_look(unsigned char byte) { return byte <= files::kEndOfFileMark || byte == kEscapeByte; }

// The length of the line that ends in front of `next` (by its CR, or CR LF),
// found back to `first` at most: no line taken holds a CR or an LF.
inline int last_line_length(const unsigned char* first, const unsigned char* next) {
    const unsigned char* const end = next - (next[-1] == files::kLf ? 2 : 1);
    const unsigned char* start = end;
    while (start > first && start[-1] != files::kCr && start[-1] != files::kLf) --start;
    return static_cast<int>(end - start);
}

template <class V>
KORVEL_PASS_TARGET void line_pass_of(LinePass& pass) {
    using files::kCr;
    using files::kLf;
    files::LineWindow w = *pass.window;  // a copy the output's stores cannot touch
    const unsigned char* in = w.input + w.read;
    const unsigned char* const in_end = w.input + w.held;
    unsigned char* out = w.output + w.written;
    unsigned char* const out_end = files::window_output_end(w);
    const std::ptrdiff_t sure_length = pass.sure_length;
    files::TransferCount transfers = w.transfers;
    // The input looked at: a CR found has the byte after it in the buffer,
    // and the output has room for the bytes looked at. No byte that goes to
    // the output takes more room there than it came in, but a line ended by
    // a CR alone, which goes out with CR LF: each such line looks at one
    // byte less.
    const unsigned char* look_end = in + std::min(in_end - 1 - in, out_end - out);

    const unsigned char* const first = in;
    const unsigned char* line_start = in;  // the line being scanned
    std::ptrdiff_t longest = sure_length;  // the longest line the run may still take: sure_length less what it joined
    const unsigned char* run_start = in;   // the run it belongs to (its first line)
    unsigned char* line_out = out;         // where the run's translation begins
    unsigned char* cut = nullptr;          // an escape whose code a join may complete
    long lines = 0;

    for (;;) {
        // Bytes that need no look, a vector at a time, then one at a time.
        while (look_end - in >= V::kWidth) {
            if (const auto mask = V::looks(in, out)) {
                const int at = V::first(mask);
                in += at;
                out += at;
                goto look;
            }
            in += V::kWidth;
            out += V::kWidth;
        }
        for (; in < look_end; ++in, ++out) {
            if (needs_a_look(*in)) goto look;
            *out = *in;
        }
        goto stop;  // the line is not whole (the byte after its CR read), or finds no room
    look:
        const unsigned char byte = *in;
        if (byte == kCr) {
            const std::ptrdiff_t length = in - line_start;
            if (length > longest) goto stop;  // the run joined with it could meet a limit
            const unsigned char* const next = in + 1 + (in[1] == kLf);
            if (length > 0 && in[-1] == kContinuationMark) {
                // Joined without its mark; the run stays open.
                --out;
                longest -= length - 1;
                if (cut != nullptr && out - cut >= kEscapeLength) {
                    out = detail::settle_cut_escape(cut, out);
                    cut = nullptr;
                }
                ++lines;
                in = next;
                line_start = next;
                continue;
            }
            if (cut != nullptr) {
                if (out - cut >= kEscapeLength) out = detail::settle_cut_escape(cut, out);
                cut = nullptr;
            }
            const bool row = files::commit_lines(*w.out, transfers, static_cast<std::size_t>(out - line_out), site::kWriteLine);
            out[0] = kCr;
            out[1] = kLf;
            out += 2;
            if (next == in + 1) --look_end;
            line_out = out;
            run_start = next;
            ++lines;
            in = next;
            line_start = next;
            longest = sure_length;
            if (row && transfers.calls >= files::kModelRows - 1) goto stop;  // no row for the next line's call
            continue;
        }
        if (byte == kEscapeByte) {
            if (cut != nullptr) {
                if (out - cut >= kEscapeLength) out = detail::settle_cut_escape(cut, out);
                cut = nullptr;  // an escape byte inside its code: no code of the table
            }
            if (in_end - in < kEscapeLength) goto stop;  // its code may lie beyond the buffer
            // Escapes side by side are looked up one after the other, up to
            // the end of the input looked at.
            while (const std::uint8_t symbol = symbol_byte(in + 1)) {
                *out++ = symbol;
                in += kEscapeLength;
                if (in >= look_end || in_end - in < kEscapeLength || *in != kEscapeByte) goto looked;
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
        if (byte == kLf || byte == files::kNul || byte == files::kEndOfFileMark) goto stop;
        *out++ = byte;  // another control byte: an ordinary one
        ++in;
    }
stop:
    w.written = static_cast<std::size_t>(line_out - w.output);
    w.read = static_cast<std::size_t>(line_start - w.input);
    w.transfers = transfers;
    *pass.window = w;
    pass.run_start = static_cast<std::size_t>(run_start - w.input);
    pass.lines = lines;
    pass.last_length = lines == 0 ? -1 : last_line_length(first, line_start);
}

}  // namespace
}  // namespace korvel::convert

namespace korvel::convert::detail {
KORVEL_PASS_TARGET void KORVEL_PASS_NAME(LinePass& pass) { line_pass_of<KORVEL_PASS_VECTORS>(pass); }
}  // namespace korvel::convert::detail
