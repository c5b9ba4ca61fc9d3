// korvel-show over documents that korvel made: each of the 34 rows of the
// symbol table shown as the character its code names, the other bytes as
// themselves or their code page 437 glyph, CR LF as a line end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/symbol_table.hpp"
#include "support/korvel_run.hpp"

namespace korvel::testing {
namespace {

using namespace std::string_literals;

RunResult run_show(const std::string& dir, const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> command = {KORVEL_SHOW_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    return run_command(dir, command, input);
}

std::string utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// What a row's code names: the character, or its digits in angle brackets
// for a code of the private use area.
std::string named_by(std::string_view code) {
    const char32_t cp = static_cast<char32_t>(std::stoul(std::string(code), nullptr, 16));
    if (cp >= 0xE000 && cp <= 0xF8FF) return "<" + std::string(code) + ">";
    return utf8(cp);
}

TEST(Show, EveryRowOfTheSymbolTableAsItsCodeNamesIt) {
    // A document with all 34 escapes, one a line, converted by korvel.
    TempDir dir;
    std::string document;
    for (const auto& row : convert::kSymbolTable) document += "\x7f" + std::string(row.code) + "\r\n";
    write_file(dir.file("ALL.MTH"), document);
    ASSERT_EQ(run_korvel(dir.path(), {"all"}, "\r").status, 0);

    const RunResult r = run_show(dir.path(), {"ALL5.MTH"});
    EXPECT_EQ(r.status, 0);
    std::string expected;
    for (const auto& row : convert::kSymbolTable) {
        // Where two codes give one byte, the byte shows the first of them.
        std::string_view first = row.code;
        for (const auto& earlier : convert::kSymbolTable) {
            if (earlier.byte == row.byte) {
                first = earlier.code;
                break;
            }
        }
        expected += named_by(first) + "\n";
    }
    EXPECT_EQ(r.out, expected);
    // The ones a reader checks by eye.
    EXPECT_NE(r.out.find("\u03b3\n"), std::string::npos);   // gamma, not the glyph of 166
    EXPECT_NE(r.out.find("\u0394\n"), std::string::npos);   // capital delta
    EXPECT_NE(r.out.find("<e7c5>\n"), std::string::npos);
    EXPECT_EQ(r.out.find("\u00b5"), std::string::npos);      // 230 is mu, the first of its row pair
}

TEST(Show, OtherBytesLineEndsAndInputs) {
    TempDir dir;
    // ASCII and a lone escape byte as themselves, bytes of no row as code page
    // 437 shows them, a CR without LF kept, LF alone kept.
    write_file(dir.file("A5.MTH"), "a\tb\x7f" "03c0\r\n\x80\xb0\xdb\xff\x9c\r\nx\ry\nz"s);
    const std::string shown = "a\tb\x7f" "03c0\n\u00c7\u2591\u2588\u00a0\u00a3\nx\ry\nz";
    EXPECT_EQ(run_show(dir.path(), {"A5.MTH"}).out, shown);
    EXPECT_EQ(run_show(dir.path(), {}, read_file(dir.file("A5.MTH"))).out, shown);
    EXPECT_EQ(run_show(dir.path(), {"-", "A5.MTH"}, "\xe0\r\n").out, "\u03b1\n" + shown);

    // A CR LF across the boundary of a read.
    std::string big(65535, 'x');
    big += "\r\n\xe4\r";
    write_file(dir.file("B5.MTH"), big);
    EXPECT_EQ(run_show(dir.path(), {"B5.MTH"}).out, std::string(65535, 'x') + "\n\u2211\r");

    const RunResult missing = run_show(dir.path(), {"NONE5.MTH", "A5.MTH"});
    EXPECT_EQ(missing.out, shown);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(run_show(dir.path(), {"--bogus"}).status, 2);
    EXPECT_EQ(run_show(dir.path(), {"--version"}).out, "korvel-show (korvel) " KORVEL_VERSION "\n");
}

}  // namespace
}  // namespace korvel::testing
