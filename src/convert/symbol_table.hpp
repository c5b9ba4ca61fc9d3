#pragma once
// The symbol table: the 34 symbol escapes the converter knows. An escape is
// the escape byte 127 followed by the four characters of a code; a known
// escape becomes the one byte of its row. Codes are matched byte for byte
// (capital hexadecimal letters do not match); rows are tried in table order.

#include <array>
#include <cstdint>
#include <string_view>

namespace korvel::convert {

inline constexpr unsigned char kEscapeByte = 127;
inline constexpr int kCodeLength = 4;   // characters of a code after the escape byte
inline constexpr int kEscapeLength = 1 + kCodeLength;

struct SymbolRow {
    std::string_view code;   // four lower-case hexadecimal characters
    std::uint8_t byte;       // the byte that replaces the escape
};

inline constexpr std::array<SymbolRow, 34> kSymbolTable{{
    {"03b1", 224}, {"03b2", 225}, {"03b3", 166}, {"03b4", 235}, {"03b5", 238},
    {"e7c5", 189}, {"03b7", 252}, {"03b8", 233}, {"03b9", 190}, {"03ba", 193},
    {"03bb", 168}, {"03bc", 230}, {"00b5", 230}, {"03bd", 254}, {"03be", 195},
    {"e7c2", 227}, {"03c1", 167}, {"03c3", 229}, {"03c4", 232}, {"03c5", 171},
    {"03c6", 197}, {"03c8", 215}, {"03c9", 247}, {"e7c4", 226}, {"0394", 185},
    {"0398", 186}, {"039b", 173}, {"039e", 155}, {"220f", 210}, {"2211", 228},
    {"03a5", 209}, {"03a6", 232}, {"03a8", 188}, {"03a9", 234},
}};

// The byte of the row whose code is the four bytes at `code`, or 0 when no
// row holds that code (no row's byte is 0). Reads exactly four bytes.
std::uint8_t symbol_byte(const unsigned char* code) noexcept;

}  // namespace korvel::convert
