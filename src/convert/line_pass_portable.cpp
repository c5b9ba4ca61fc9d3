// The pass with no vector instructions: eight bytes at a time in a 64-bit
// word, for every processor.

#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/line_pass.hpp"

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
};

}  // namespace
}  // namespace korvel::convert

#define KORVEL_PASS_NAME portable_line_pass
#define KORVEL_PASS_VECTORS korvel::convert::Words
#include "convert/line_pass_body.hpp"
