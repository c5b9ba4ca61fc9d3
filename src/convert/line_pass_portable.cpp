// The pass with no vector instructions: eight bytes at a time in a 64-bit
// word, for every processor.

#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/continuation.hpp"
#include "convert/line_pass.hpp"
#include "convert/symbol_table.hpp"
#include "files/line_scan.hpp"

#define KORVEL_PASS_TARGET

namespace korvel::convert {
namespace {

struct Words {
    static constexpr int kWidth = 8;
    static constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    static constexpr std::uint64_t kHighs = 0x8080808080808080ull;

    // The high bit of each byte below 27, or equal to 127. A byte's bit may
    // also be set by the borrow of a lower byte that needs a look, so only
    // the lowest bit set tells a byte for certain.
    static std::uint64_t looks(std::uint64_t word) {
        const std::uint64_t low = (word - kOnes * 27) & ~word;
        const std::uint64_t escapes = word ^ (kOnes * 127);
        const std::uint64_t zero = (escapes - kOnes) & ~escapes;
        return (low | zero) & kHighs;
    }
    static std::uint64_t looks(const unsigned char* in, unsigned char* out) {
        std::uint64_t word;
        std::memcpy(&word, in, sizeof word);
        std::memcpy(out, &word, sizeof word);
        // The first byte in memory as the lowest of the word.
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        return looks(word);
    }
    static int first(std::uint64_t mask) { return __builtin_ctzll(mask) / 8; }

    // The high bit of each byte of the word equal to `byte`, and no other.
    static std::uint64_t is(std::uint64_t word, unsigned char byte) {
        constexpr std::uint64_t kLows = ~kHighs;
        const std::uint64_t x = word ^ (kOnes * byte);
        return ~(((x & kLows) + kLows) | x | kLows);
    }
    // The word of the 8 bytes at `at`, the first in memory as its lowest.
    static std::uint64_t word_at(const unsigned char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        return word;
    }
    // The high bits of the eight bytes gathered into the low 8 bits.
    static std::uint64_t gather(std::uint64_t highs) { return ((highs >> 7) * 0x0102040810204080ull) >> 56; }
    static detail::StretchMarks marks(const unsigned char* in, unsigned char* out) {
        std::memcpy(out, in, 64);
        detail::StretchMarks m{0, 0};
        for (int part = 0; part < 8; ++part) {
            const std::uint64_t v = word_at(in + 8 * part);
            const std::uint64_t before = word_at(in + 8 * part - 1);
            const std::uint64_t lf = is(v, files::kLf);
            const std::uint64_t stops = is(v, files::kNul) | is(v, files::kEndOfFileMark) | is(v, kEscapeByte) |
                                        (lf ^ is(before, files::kCr)) | (is(v, files::kCr) & is(before, kContinuationMark));
            m.stops |= gather(stops) << (8 * part);
            m.lfs |= gather(lf) << (8 * part);
        }
        return m;
    }
    static void copy64(const unsigned char* in, unsigned char* out) { std::memcpy(out, in, 64); }
};

}  // namespace
}  // namespace korvel::convert

#define KORVEL_PASS_NAME portable_line_pass
#define KORVEL_PASS_VECTORS korvel::convert::Words
#include "convert/line_pass_body.hpp"
