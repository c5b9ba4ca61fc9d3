/*
 * Checks the mapping between bytes and the glyphs that show them, in both directions, and the
 * UTF-8 encoder. Fixed samples test append_glyph, while glyph_code_point and byte_of_glyph are run
 * against each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/glyphs.hpp"

namespace korvel::console {
namespace {

TEST(Glyphs, PrintableBytesAreThemselvesAndTheRestTheirCodePage437Glyphs) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {' ', " "},          {'A', "A"},          {'~', "~"},
        {0, " "},            {1, "\u263a"},       {7, "\u2022"},
        {13, "\u266a"},      {27, "\u2190"},      {31, "\u25bc"},
        {127, "\u2302"},     {0x80, "\u00c7"},    {0x9e, "\u20a7"},
        {0xb3, "\u2502"},    {0xdb, "\u2588"},    {0xe1, "\u00df"},
        {0xe6, "\u00b5"},    {0xfe, "\u25a0"},    {0xff, "\u00a0"},
    };
    for (const Case& c : cases) {
        std::string out;
        append_glyph(out, c.byte);
        EXPECT_EQ(out, c.utf8) << static_cast<int>(c.byte);
    }
}

TEST(Glyphs, EveryByteHasItsOwnGlyph) {
    // Starts at 1 because byte 0 shows as the same blank as byte 32; that glyph can lead back to
    // just one of them, and it is 32.
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t glyph = glyph_code_point(static_cast<unsigned char>(byte));
        EXPECT_EQ(byte_of_glyph(glyph), static_cast<unsigned char>(byte)) << byte;
    }
    EXPECT_FALSE(byte_of_glyph(0x20ac).has_value());  // the euro sign
}

TEST(Glyphs, Utf8EncodingAtEachLength) {
    struct Case {
        char32_t code_point;
        const char* utf8;
    };
    // One code point for each encoded length, from 1 byte for 0x41 to 4 bytes for 0x1f600.
    for (const Case c : {Case{0x41, "A"}, Case{0xe9, "\xc3\xa9"}, Case{0x2592, "\xe2\x96\x92"},
                         Case{0x1f600, "\xf0\x9f\x98\x80"}}) {
        std::string out;
        append_utf8(out, c.code_point);
        EXPECT_EQ(out, c.utf8);
    }
}

}  // namespace
}  // namespace korvel::console
