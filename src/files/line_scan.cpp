/*
 * Builds a bitmap of the bytes that end or shape a line. Blocks of 64 go through SSE2 where it is
 * available, and the byte loop takes the rest, or everything without it; both must mark the same
 * four byte values.
 */
#include "files/line_scan.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel::files {
namespace {

#if defined(__SSE2__)
// One bit for each of 16 bytes that is CR, LF, NUL or `mark`.
inline unsigned hits16(const unsigned char* bytes, __m128i mark) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kCr))),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kLf)))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, mark)));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

}  // namespace

// Byte i sets bit i % 64 of marks[i / 64], so `marks` needs n / 64 words, rounded up. With n = 70
// the second word uses bits 0 to 5 and its others are zero.
void mark_line_bytes(const unsigned char* bytes, std::size_t n, std::uint64_t* marks) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i mark = _mm_set1_epi8(static_cast<char>(kEndOfFileMark));
    for (; i + 64 <= n; i += 64) {
        // Each mask is widened before its shift: a CR at byte 35 is bit 3 of the third mask and
        // lands on bit 35.
        marks[i / 64] = std::uint64_t{hits16(bytes + i, mark)} | std::uint64_t{hits16(bytes + i + 16, mark)} << 16 |
                        std::uint64_t{hits16(bytes + i + 32, mark)} << 32 |
                        std::uint64_t{hits16(bytes + i + 48, mark)} << 48;
    }
#endif
    for (; i < n; i += 64) {
        std::uint64_t word = 0;
        for (std::size_t j = i; j < n && j < i + 64; ++j) {
            if (is_line_byte(bytes[j], true)) word |= std::uint64_t{1} << (j - i);
        }
        marks[i / 64] = word;
    }
}

}  // namespace korvel::files
