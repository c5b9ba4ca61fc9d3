// The pass with 32-byte vectors (AVX2), compiled for processors that have
// them and used only where the processor says so: nothing else in the
// program is compiled for them.

#include "convert/continuation.hpp"
#include "convert/line_pass.hpp"
#include "convert/symbol_table.hpp"
#include "files/line_scan.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

// Each function using the 256-bit intrinsics carries this, since the compiler won't inline them
// into a function built without the target.
#define KORVEL_PASS_TARGET __attribute__((target("avx2")))

namespace korvel::convert {
namespace {

struct Avx2 {
    static constexpr int kWidth = 32;
    // Stores all 32 bytes before testing them, so `out` needs room for 32 even when an early byte
    // stops the run.
    KORVEL_PASS_TARGET static std::uint32_t looks(const unsigned char* in, unsigned char* out) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
        // The unsigned minimum with 26 equals the byte only when it is at most 26: 13 stays 13 and
        // matches, 65 becomes 26 and doesn't.
        const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(26)), v);
        const __m256i escapes = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(127));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(low, escapes)));
    }
    // The mask must not be 0, for which __builtin_ctz is undefined; 0b1000 gives 3.
    static int first(std::uint32_t mask) { return __builtin_ctz(mask); }

    KORVEL_PASS_TARGET static __m256i is(__m256i v, unsigned char byte) {
        return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(byte)));
    }
    // The marks of 32 bytes (StretchMarks), as two halves of 32 bits.
    KORVEL_PASS_TARGET static void marks32(const unsigned char* in, unsigned char* out, std::uint64_t& stops, std::uint64_t& lfs) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        // The same bytes shifted by one, so in[-1] must be readable; a CR just before the vector
        // is still seen.
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in - 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
        const __m256i lf = is(v, files::kLf);
        const __m256i odd = _mm256_or_si256(_mm256_or_si256(is(v, files::kNul), is(v, files::kEndOfFileMark)), is(v, kEscapeByte));
        // Set where just one of "is an LF" and "follows a CR" holds: CR LF cancels out, a lone LF
        // or the byte after a lone CR stays.
        const __m256i unpaired = _mm256_xor_si256(lf, is(before, files::kCr));
        const __m256i marked = _mm256_and_si256(is(v, files::kCr), is(before, kContinuationMark));
        // Without the cast to 32 unsigned bits, a hit at byte 31 would sign-extend into the upper
        // half that marks() fills from the second vector.
        stops = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(odd, unpaired), marked)));
        lfs = static_cast<std::uint32_t>(_mm256_movemask_epi8(lf));
    }
    KORVEL_PASS_TARGET static detail::StretchMarks marks(const unsigned char* in, unsigned char* out) {
        std::uint64_t stops_low, lfs_low, stops_high, lfs_high;
        marks32(in, out, stops_low, lfs_low);
        marks32(in + 32, out + 32, stops_high, lfs_high);
        return {stops_low | stops_high << 32, lfs_low | lfs_high << 32};
    }
    KORVEL_PASS_TARGET static void copy64(const unsigned char* in, unsigned char* out) {
        // Both loads come before either store, so overlapping ranges still copy correctly.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), b);
    }
};

}  // namespace
}  // namespace korvel::convert

#define KORVEL_PASS_NAME avx2_line_pass
// Fully qualified because the body is included outside the namespace.
#define KORVEL_PASS_VECTORS korvel::convert::Avx2
#include "convert/line_pass_body.hpp"
#endif
