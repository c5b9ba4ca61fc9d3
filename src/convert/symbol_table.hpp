#pragma once
// The symbol table: the 34 symbol escapes the converter knows. An escape is
// the escape byte 127 followed by the four characters of a code; a known
// escape becomes the one byte of its row. Codes are matched byte for byte
// (capital hexadecimal letters do not match); rows are tried in table order.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

namespace detail {

// A code is looked up by its four bytes taken as one 32-bit key, hashed by a
// multiplication into a slot of a small table that holds each row's key and
// byte. The multiplier is chosen when the program is compiled so that no two
// codes of the table share a slot; a lookup is then one multiplication, one
// load and one comparison.

constexpr std::uint32_t code_key(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3) {
    return static_cast<std::uint32_t>(b0) | static_cast<std::uint32_t>(b1) << 8 | static_cast<std::uint32_t>(b2) << 16 |
           static_cast<std::uint32_t>(b3) << 24;
}

constexpr std::uint32_t code_key(std::string_view code) {
    return code_key(static_cast<unsigned char>(code[0]), static_cast<unsigned char>(code[1]),
                    static_cast<unsigned char>(code[2]), static_cast<unsigned char>(code[3]));
}

inline constexpr int kSlotBits = 7;
inline constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

constexpr std::size_t slot_of(std::uint32_t key, std::uint32_t multiplier) {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(key * multiplier) >> (32 - kSlotBits));
}

constexpr bool separates_codes(std::uint32_t multiplier) {
    std::array<bool, kSlots> taken{};
    for (const SymbolRow& row : kSymbolTable) {
        const std::size_t slot = slot_of(code_key(row.code), multiplier);
        if (taken[slot]) return false;
        taken[slot] = true;
    }
    return true;
}

// The first odd multiplier of a fixed sequence that gives every code its
// own slot; 0 when none of the candidates does.
constexpr std::uint32_t find_multiplier() {
    std::uint32_t candidate = 0x9E3779B1u;
    for (int tries = 0; tries < 100000; ++tries) {
        if (separates_codes(candidate)) return candidate;
        candidate = candidate * 1664525u + 1013904223u;
        candidate |= 1u;
    }
    return 0;
}

inline constexpr std::uint32_t kMultiplier = find_multiplier();
static_assert(kMultiplier != 0, "no multiplier separates the codes of the symbol table");

struct Slot {
    std::uint32_t key = 0;   // 0 never matches: a key of four zero bytes is no code
    std::uint8_t byte = 0;
};

constexpr std::array<Slot, kSlots> build_slots() {
    std::array<Slot, kSlots> slots{};
    for (const SymbolRow& row : kSymbolTable) slots[slot_of(code_key(row.code), kMultiplier)] = Slot{code_key(row.code), row.byte};
    return slots;
}

inline constexpr std::array<Slot, kSlots> kSlotTable = build_slots();

constexpr bool table_is_well_formed() {
    for (const SymbolRow& row : kSymbolTable) {
        if (row.code.size() != static_cast<std::size_t>(kCodeLength)) return false;
        for (char c : row.code) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        }
        // A replacement never forms a new escape: every byte lies above the
        // ASCII range, so none is the escape byte or a character of a code
        // (and none is 0, which symbol_byte gives for an unknown code).
        if (row.byte < 128) return false;
    }
    for (std::size_t i = 0; i < kSymbolTable.size(); ++i) {
        for (std::size_t j = i + 1; j < kSymbolTable.size(); ++j) {
            if (kSymbolTable[i].code == kSymbolTable[j].code) return false;
        }
    }
    return true;
}
static_assert(table_is_well_formed());

}  // namespace detail

// The byte of the row whose code is the four bytes at `code`, or 0 when no
// row holds that code (no row's byte is 0). Reads exactly four bytes.
inline std::uint8_t symbol_byte(const unsigned char* code) noexcept {
    std::uint32_t key;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&key, code, sizeof key);  // the same key, in one load
    } else {
        key = detail::code_key(code[0], code[1], code[2], code[3]);
    }
    const detail::Slot& slot = detail::kSlotTable[detail::slot_of(key, detail::kMultiplier)];
    return slot.key == key ? slot.byte : 0;
}

}  // namespace korvel::convert
