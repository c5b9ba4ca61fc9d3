/*
 * Builds one table of 256 texts on first use, then turns bytes into text by lookup. Only CR needs
 * state: feed holds it back until the next byte shows whether it belongs to a line end. After the
 * last feed, finish must be called, or a final CR is lost.
 */
#include "batch/show_bytes.hpp"

#include <array>

#include "console/glyphs.hpp"
#include "convert/symbol_table.hpp"

namespace korvel::batch {
namespace {

constexpr char32_t kPrivateUseFirst = 0xE000;
constexpr char32_t kPrivateUseLast = 0xF8FF;

char32_t code_point(std::string_view code) {
    char32_t value = 0;
    // Takes digits and lowercase a to f only; "e7c5" gives 0xE7C5, which lies in the private use
    // range.
    for (char c : code) value = value * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    return value;
}

std::array<std::string, 256> build_texts() {
    std::array<std::string, 256> texts;
    std::array<bool, 256> from_table{};
    for (const convert::SymbolRow& row : convert::kSymbolTable) {
        if (from_table[row.byte]) continue;  // the first row of the byte names it
        from_table[row.byte] = true;
        const char32_t cp = code_point(row.code);
        if (cp >= kPrivateUseFirst && cp <= kPrivateUseLast) {
            texts[row.byte] = std::string(1, '<').append(row.code).append(1, '>');
        } else {
            console::append_utf8(texts[row.byte], cp);
        }
    }
    // Fills only the bytes the symbol table left open, so a symbol below 128 wins over the plain
    // character.
    for (int b = 0; b < 256; ++b) {
        if (from_table[b]) continue;
        if (b < 128) {
            texts[b] = std::string(1, static_cast<char>(b));
        } else {
            console::append_glyph(texts[b], static_cast<unsigned char>(b));
        }
    }
    return texts;
}

const std::array<std::string, 256>& texts() {
    static const std::array<std::string, 256> table = build_texts();
    return table;
}

}  // namespace

const std::string& shown_byte(unsigned char byte) { return texts()[byte]; }

void DocumentShow::feed(std::string_view bytes, std::string& out) {
    const std::array<std::string, 256>& table = texts();
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Settles the held CR before the byte itself: CR LF gives one LF, CR CR LF gives a CR and
        // then an LF.
        if (pending_cr_) {
            pending_cr_ = false;
            if (byte == '\n') {
                out += '\n';
                continue;
            }
            out += '\r';
        }
        if (byte == '\r') {
            pending_cr_ = true;
            continue;
        }
        out += table[byte];
    }
}

void DocumentShow::finish(std::string& out) {
    if (pending_cr_) out += '\r';
    pending_cr_ = false;
}

}  // namespace korvel::batch
