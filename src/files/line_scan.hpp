#pragma once
// Finding the bytes that end or shape a line in a block read from a
// document: CR, LF and NUL, and byte 26 on a document on disk.

#include <cstddef>
#include <cstdint>

namespace korvel::files {

inline constexpr unsigned char kCr = 13;
inline constexpr unsigned char kLf = 10;
inline constexpr unsigned char kNul = 0;
inline constexpr unsigned char kEndOfFileMark = 26;

// Whether one byte is such a byte; with `end_mark` false, byte 26 is an
// ordinary byte.
inline bool is_line_byte(unsigned char byte, bool end_mark) {
    return byte == kCr || byte == kLf || byte == kNul || (end_mark && byte == kEndOfFileMark);
}

// Marks, one bit for each byte of bytes[0, n) (bit i % 64 of word i / 64),
// where the byte is CR, LF, NUL or 26, so that a block read once is scanned
// once. `marks` holds (n + 63) / 64 words.
void mark_line_bytes(const unsigned char* bytes, std::size_t n, std::uint64_t* marks);

// Index of the first marked byte in [from, n), or n.
inline std::size_t next_marked(const std::uint64_t* marks, std::size_t from, std::size_t n) {
    std::size_t word = from / 64;
    std::uint64_t bits = marks[word] >> (from % 64);
    if (bits != 0) {
        const std::size_t at = from + static_cast<std::size_t>(__builtin_ctzll(bits));
        return at < n ? at : n;
    }
    for (std::size_t at = (word + 1) * 64; at < n; at += 64) {
        bits = marks[++word];
        if (bits != 0) {
            const std::size_t found = at + static_cast<std::size_t>(__builtin_ctzll(bits));
            return found < n ? found : n;
        }
    }
    return n;
}

}  // namespace korvel::files
