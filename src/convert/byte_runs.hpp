#pragma once
// Copying a run of bytes that need no look of their own, sixteen at a time:
// each group of sixteen is stored before it is looked at, so the byte that
// needs a look has landed in its place too, and a line is read once on its
// way from the input buffer to where it goes.

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/symbol_table.hpp"
#include "files/line_scan.hpp"

namespace korvel::convert {

namespace detail {

#if defined(__SSE2__)
// The bytes of 16 that may end or shape a line: 0 to 26, and 127 with
// `escape`. (CR, LF, NUL and 26 among them; the other control bytes are
// told apart one by one.)
template <bool escape>
inline unsigned maybe_line_bytes16(__m128i v) {
    __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(files::kEndOfFileMark))), v);
    if constexpr (escape) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kEscapeByte))));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

// The escape bytes of 16.
inline unsigned escape_bytes16(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kEscapeByte)))));
}

template <bool line_bytes, bool escape>
inline unsigned needing_a_look16(__m128i v) {
    if constexpr (line_bytes) return maybe_line_bytes16<escape>(v);
    return escape_bytes16(v);
}
#endif

template <bool line_bytes, bool escape>
inline bool needs_a_look(unsigned char byte) {
    return (line_bytes && byte <= files::kEndOfFileMark) || (escape && byte == kEscapeByte);
}

// Copies from `in` to `out` up to the first byte that needs a look, and
// moves both past the bytes copied; stops at the end of either. May store
// up to 31 bytes beyond the copy, never at or past `out_end`.
template <bool line_bytes, bool escape>
inline void copy_run(const unsigned char*& in, const unsigned char* in_end, unsigned char*& out,
                     const unsigned char* out_end) {
#if defined(__SSE2__)
    std::ptrdiff_t left = std::min(in_end - in, out_end - out);
    while (left >= 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), b);
        const unsigned bits = needing_a_look16<line_bytes, escape>(a) | needing_a_look16<line_bytes, escape>(b) << 16;
        if (bits != 0) {
            const int at = __builtin_ctz(bits);
            in += at;
            out += at;
            return;
        }
        in += 32;
        out += 32;
        left -= 32;
    }
    if (left >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
        const unsigned bits = needing_a_look16<line_bytes, escape>(a);
        if (bits != 0) {
            const int at = __builtin_ctz(bits);
            in += at;
            out += at;
            return;
        }
        in += 16;
        out += 16;
    }
#endif
    while (in < in_end && out < out_end && !needs_a_look<line_bytes, escape>(*in)) *out++ = *in++;
}

}  // namespace detail

// Up to the first byte that may end or shape a line, the escape byte
// included.
inline void copy_to_line_or_escape_byte(const unsigned char*& in, const unsigned char* in_end, unsigned char*& out,
                                        const unsigned char* out_end) {
    detail::copy_run<true, true>(in, in_end, out, out_end);
}

// Up to the first byte that may end a line (the escape byte is copied).
inline void copy_to_line_byte(const unsigned char*& in, const unsigned char* in_end, unsigned char*& out,
                              const unsigned char* out_end) {
    detail::copy_run<true, false>(in, in_end, out, out_end);
}

// Up to the first escape byte.
inline void copy_to_escape_byte(const unsigned char*& in, const unsigned char* in_end, unsigned char*& out,
                                const unsigned char* out_end) {
    detail::copy_run<false, true>(in, in_end, out, out_end);
}

}  // namespace korvel::convert
