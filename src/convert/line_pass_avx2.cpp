// The pass with 32-byte vectors (AVX2), compiled for processors that have
// them and used only where the processor says so: nothing else in the
// program is compiled for them.

#include "convert/line_pass.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

#define KORVEL_PASS_TARGET __attribute__((target("avx2")))

namespace korvel::convert {
namespace {

struct Avx2 {
    static constexpr int kWidth = 32;
    KORVEL_PASS_TARGET static std::uint32_t looks(const unsigned char* in, unsigned char* out) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
        const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(26)), v);
        const __m256i escapes = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(127));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(low, escapes)));
    }
    static int first(std::uint32_t mask) { return __builtin_ctz(mask); }
};

}  // namespace
}  // namespace korvel::convert

#define KORVEL_PASS_NAME avx2_line_pass
#define KORVEL_PASS_VECTORS korvel::convert::Avx2
#include "convert/line_pass_body.hpp"
#endif
