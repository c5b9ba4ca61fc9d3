#pragma once
// The screen's character for every byte: bytes 32..126 are themselves, every
// other byte is its code page 437 glyph. Each glyph takes one cell.

#include <optional>
#include <string>
#include <string_view>

namespace korvel::console {

// The Unicode code point of the glyph of a byte.
char32_t glyph_code_point(unsigned char byte);

// Appends the glyph of the byte to `out`, UTF-8 encoded.
void append_glyph(std::string& out, unsigned char byte);

// The byte whose glyph is the code point, when there is one (typed
// characters arrive from the terminal as UTF-8).
std::optional<unsigned char> byte_of_glyph(char32_t code_point);

// Appends a code point to `out`, UTF-8 encoded.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace korvel::console
