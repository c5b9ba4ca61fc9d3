#pragma once
// Finding the bytes that end or shape a line in a block read from a
// document: CR, LF and NUL, byte 26 on a document on disk, and (for the
// converter's one pass over a line) the escape byte 127. Sixteen bytes are
// tested at a time, so that a block is read once on its way through.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel::files {

inline constexpr unsigned char kCr = 13;
inline constexpr unsigned char kLf = 10;
inline constexpr unsigned char kNul = 0;
inline constexpr unsigned char kEndOfFileMark = 26;
inline constexpr unsigned char kEscapeMark = 127;

// Whether one byte is such a byte; with `end_mark` false, byte 26 is an
// ordinary byte.
inline bool is_line_byte(unsigned char byte, bool end_mark) {
    return byte == kCr || byte == kLf || byte == kNul || (end_mark && byte == kEndOfFileMark);
}

namespace detail {

#if defined(__SSE2__)
// One bit for each of the 16 bytes at `bytes` that is CR, LF, NUL or 26,
// and 127 as well with `escape`.
template <bool escape>
inline unsigned line_bytes16(const unsigned char* bytes) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kCr))),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kLf)))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kEndOfFileMark)))));
    if constexpr (escape) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kEscapeMark))));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

template <bool escape>
inline const unsigned char* find_line_byte(const unsigned char* from, const unsigned char* to) {
#if defined(__SSE2__)
    while (to - from >= 16) {
        const unsigned bits = line_bytes16<escape>(from);
        if (bits != 0) return from + __builtin_ctz(bits);
        from += 16;
    }
#endif
    for (; from < to; ++from) {
        const unsigned char byte = *from;
        if (is_line_byte(byte, true) || (escape && byte == kEscapeMark)) return from;
    }
    return to;
}

}  // namespace detail

// The first byte in [from, to) that is CR, LF, NUL or 26, or `to`. Reads no
// byte outside the range.
inline const unsigned char* find_line_byte(const unsigned char* from, const unsigned char* to) {
    return detail::find_line_byte<false>(from, to);
}

// The same, with the escape byte 127 found as well.
inline const unsigned char* find_line_or_escape_byte(const unsigned char* from, const unsigned char* to) {
    return detail::find_line_byte<true>(from, to);
}

}  // namespace korvel::files
