// The pass with 16-byte vectors (SSE2, every x86-64 processor), two at a
// time.

#include "convert/line_pass.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>

#define KORVEL_PASS_TARGET

namespace korvel::convert {
namespace {

struct Sse2 {
    static constexpr int kWidth = 32;
    static unsigned looks16(__m128i v) {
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
    static int first(std::uint32_t mask) { return __builtin_ctz(mask); }
};

}  // namespace
}  // namespace korvel::convert

#define KORVEL_PASS_NAME sse2_line_pass
#define KORVEL_PASS_VECTORS korvel::convert::Sse2
#include "convert/line_pass_body.hpp"
#endif
