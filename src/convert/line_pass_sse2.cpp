// The pass with 16-byte vectors (SSE2, every x86-64 processor), two at a
// time.

#include "convert/continuation.hpp"
#include "convert/line_pass.hpp"
#include "convert/symbol_table.hpp"
#include "files/line_scan.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>

#define KORVEL_PASS_TARGET

namespace korvel::convert {
namespace {

// Gives the shared pass body its vector operations in SSE2: 32 bytes a step for the scan within a
// line, 64 a block for stretches of whole lines. The looks and marks store what they load before
// the pass acts on the mask, so bytes in front of a marked one are already in the output. Loads
// and stores are unaligned, as input and output advance by different amounts.
struct Sse2 {
    static constexpr int kWidth = 32;
    static unsigned looks16(__m128i v) {
        // The smaller of the byte and 26 equals the byte just for 0 to 26, compared unsigned: 13
        // stays 13 and matches, 200 becomes 26 and does not.
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(26)), v);
        const __m128i escapes = _mm_cmpeq_epi8(v, _mm_set1_epi8(127));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, escapes)));
    }
    static std::uint32_t looks(const unsigned char* in, unsigned char* out) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), b);
        return looks16(a) | looks16(b) << 16;
    }
    // The mask must not be 0, for which __builtin_ctz is undefined.
    static int first(std::uint32_t mask) { return __builtin_ctz(mask); }

    static __m128i is(__m128i v, unsigned char byte) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte))); }
    // The marks of 16 bytes (StretchMarks), in the low 16 bits.
    static void marks16(const unsigned char* in, unsigned char* out, std::uint64_t& stops, std::uint64_t& lfs) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        // Lane i holds the byte in front of in[i], so a pair split between two loads is still
        // seen.
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in - 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        const __m128i lf = is(v, files::kLf);
        const __m128i odd = _mm_or_si128(_mm_or_si128(is(v, files::kNul), is(v, files::kEndOfFileMark)), is(v, kEscapeByte));
        // CR LF cancels out; an LF without a CR before it, or another byte behind a CR, stays set.
        const __m128i unpaired = _mm_xor_si128(lf, is(before, files::kCr));
        const __m128i marked = _mm_and_si128(is(v, files::kCr), is(before, kContinuationMark));
        stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(odd, unpaired), marked)));
        lfs = static_cast<unsigned>(_mm_movemask_epi8(lf));
    }
    static detail::StretchMarks marks(const unsigned char* in, unsigned char* out) {
        detail::StretchMarks m{0, 0};
        for (int part = 0; part < 4; ++part) {
            std::uint64_t stops, lfs;
            marks16(in + 16 * part, out + 16 * part, stops, lfs);
            // Bit 3 of part 2 becomes bit 35, for in[35].
            m.stops |= stops << (16 * part);
            m.lfs |= lfs << (16 * part);
        }
        return m;
    }
    static void copy64(const unsigned char* in, unsigned char* out) {
        for (int part = 0; part < 4; ++part) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * part)));
        }
    }
};

}  // namespace
}  // namespace korvel::convert

#define KORVEL_PASS_NAME sse2_line_pass
#define KORVEL_PASS_VECTORS korvel::convert::Sse2
#include "convert/line_pass_body.hpp"
#endif
