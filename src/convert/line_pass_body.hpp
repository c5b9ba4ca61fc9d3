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
//   V::marks(in, out)          stores the 64 bytes at `in` to `out` and
//                              gives StretchMarks for them (the byte before
//                              `in` is read too)
//   V::copy64(in, out)         stores the 64 bytes at `in` to `out`
// (No include guard: each width's file includes it once.)

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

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

// --- Stretches of lines that go out as they came in ---------------------
//
// Most lines are plain text ending in CR LF: no mark before the CR, no NUL,
// no byte 26, no CR or LF alone, and short. A stretch of such lines goes to
// the output as it is, but for its escapes, and is committed at once; the
// lines are found by the LFs in a mask of 64 bytes at a time, not one by
// one.

constexpr int kStretchBlock = 64;
// A stretch that takes fewer bytes than kStretchPays does not pay for what
// it looks at; after it the next one is looked for further on each time, up
// to kLongestSkip bytes further.
constexpr std::ptrdiff_t kStretchPays = 4 * kStretchBlock;
constexpr std::ptrdiff_t kLongestSkip = 256 * kStretchBlock;

// A stretch taken: the input behind its last line, the output behind that
// line's translation, its lines, and the byte the stretch stopped at.
struct Stretch {
    const unsigned char* in_end;
    unsigned char* out_end;
    long lines;
    const unsigned char* stopped;
};

// The stretch of lines from `in` (a line start, the byte before it
// readable) to `limit` at most, translated to `out`, every line `longest`
// bytes at most (at least a block's worth, and short enough for
// commit_short_lines); lines go until the first that is not of the kind.
// Nothing is taken but whole lines ending in CR LF.
template <class V>
KORVEL_PASS_TARGET Stretch stretch_of(const unsigned char* const in, unsigned char* const out, const unsigned char* const limit,
                                      const std::ptrdiff_t longest) {
    const unsigned char* pos = in;
    std::ptrdiff_t shrunk = 0;              // bytes the escapes so far took out
    const unsigned char* last_lf = in - 1;  // the LF in front of the line being looked at
    std::ptrdiff_t shrunk_there = 0;        // bytes the escapes in front of it took out
    long lines = 0;
    // The lines whose LFs are marked in `lfs` at the block at `at`, taken.
    auto take = [&](std::uint64_t lfs, const unsigned char* at) {
        if (lfs == 0) return;
        lines += std::popcount(lfs);
        last_lf = at + (kStretchBlock - 1 - std::countl_zero(lfs));
        shrunk_there = shrunk;
    };
    auto taken = [&](const unsigned char* stopped) {
        return Stretch{last_lf + 1, out + (last_lf + 1 - in) - shrunk_there, lines, stopped};
    };
    while (limit - pos >= kStretchBlock) {
        auto [stops, lfs] = V::marks(pos, out + (pos - in) - shrunk);
        // A line longer than `longest` stops the stretch at its LF, or at
        // the block's end when the block holds no LF. (Between two LFs of
        // one block lie fewer bytes than a block.)
        if (lfs != 0) {
            if (pos + std::countr_zero(lfs) - last_lf - 2 > longest) stops |= lfs & (~lfs + 1);
        } else if (pos + (kStretchBlock - 2) - last_lf > longest) {
            stops |= std::uint64_t{1} << (kStretchBlock - 1);
        }
        const unsigned char* next = pos + kStretchBlock;
        while (stops != 0) {
            const int k = std::countr_zero(stops);
            const unsigned char* const at = pos + k;
            if (*at != kEscapeByte || at[-1] == files::kCr || limit - at < kEscapeLength + kStretchBlock) {
                take(lfs & ((std::uint64_t{1} << k) - 1), pos);
                return taken(at);
            }
            if (std::uint8_t symbol = symbol_byte(at + 1)) {
                // The escape and those side by side with it replaced, the
                // bytes behind them moved forward (a code holds no byte that
                // is marked).
                const std::uint64_t before = (std::uint64_t{1} << k) - 1;
                take(lfs & before, pos);
                lfs &= ~before;
                unsigned char* place = out + (at - in) - shrunk;
                const unsigned char* behind = at;
                do {
                    *place++ = symbol;
                    behind += kEscapeLength;
                    shrunk += kCodeLength;
                } while (limit - behind >= kEscapeLength + kStretchBlock && *behind == kEscapeByte &&
                         (symbol = symbol_byte(behind + 1)) != 0);
                V::copy64(behind, place);
                if (behind - pos >= kStretchBlock) {
                    next = behind;
                    lfs = 0;
                    stops = 0;
                } else {
                    stops &= ~std::uint64_t{0} << (behind - pos);
                }
                continue;
            }
            stops &= stops - 1;  // an escape byte that begins no known escape: an ordinary byte
        }
        take(lfs, pos);
        pos = next;
    }
    return taken(pos);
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

    // Stretches: the longest line one takes, and where the next may begin
    // (from the start, behind the byte before it; behind the byte the last
    // one stopped at, and further on after one that did not pay, so that
    // lines of another kind are not looked at twice over and over).
    const std::ptrdiff_t stretch_longest = std::min<std::ptrdiff_t>(sure_length, files::kTransfer - 2);
    std::ptrdiff_t retry = first > w.input ? 0 : 1;  // from `first`
    std::ptrdiff_t skip = 0;
    // A stretch at the line start `in`, when nothing is open there (inlined
    // where it is used, so that the positions stay in registers).
    auto take_stretch = [&]() KORVEL_PASS_TARGET __attribute__((always_inline)) {
        if (in - first < retry || stretch_longest < kStretchBlock) return;
        // No line of the stretch makes the call that takes the last row
        // the pass may use.
        const std::ptrdiff_t most = static_cast<std::ptrdiff_t>(files::kTransfer) * (files::kModelRows - 1 - transfers.calls) - transfers.fill;
        const unsigned char* const limit = look_end - in > most ? in + most : look_end;
        const Stretch s = stretch_of<V>(in, out, limit, stretch_longest);
        // A stretch shorter than a few blocks does not pay for its look.
        const bool paid = s.in_end - in >= kStretchPays;
        skip = paid ? 0 : std::min<std::ptrdiff_t>(2 * skip + kStretchBlock, kLongestSkip);
        retry = s.stopped - first + 1 + skip;
        if (s.lines == 0) return;
        files::commit_short_lines(*w.out, transfers, static_cast<std::size_t>(s.out_end - out), site::kWriteLine);
        lines += s.lines;
        in = line_start = run_start = s.in_end;
        out = line_out = s.out_end;
    };
    take_stretch();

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
            take_stretch();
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
