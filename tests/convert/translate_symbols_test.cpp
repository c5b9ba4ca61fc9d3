/*
 * Checks the translation of symbol escapes, an escape byte and a four-character code, into single
 * bytes, running translate_symbols and the slow literal_scan through the same harness. The table
 * and the hand-written cases come first, with the expected line, error and store total fixed in
 * advance and asked of both functions. The last test has no expected values: it makes random
 * lines, picks amounts of free store around what each line needs, and takes literal_scan as the
 * reference. run_translation empties the store before and after its work, so no run depends on an
 * earlier one.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "strings/string_store.hpp"
#include "convert/symbol_table.hpp"
#include "convert/translate_symbols.hpp"
#include "errors/error_numbers.hpp"
#include "literal_scan.hpp"
#include "support/split_mix.hpp"

namespace korvel::convert {
namespace {

using strings::kStoreSize;
using strings::string_cost;

// Lines are written with [n] for one byte of the value n; every other
// character stands for itself.
std::string bytes_of(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            // The index is left on the closing bracket, and the loop's own step moves past it.
            // "[224]y" gives byte 224, then 'y'.
            const std::size_t close = text.find(']', i);
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, close - i - 1)))));
            i = close;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string escape(std::string_view code) { return std::string(1, static_cast<char>(kEscapeByte)) + std::string(code); }

// With the whole store free.
TranslationOutcome translated(Translation translate, const std::string& line) {
    // Asking for the whole store as free room leaves nothing to fill, so no filler strings are
    // made and the line is the one live string.
    return run_translation(translate, line, kStoreSize);
}

void expect_both_give(const std::string& before, const std::string& after, const std::string& label) {
    // One expectation is put to both functions. When both fail, suspect the expectation; when one
    // fails, suspect that function.
    for (Translation translate : {&translate_symbols, &literal_scan}) {
        const TranslationOutcome outcome = translated(translate, before);
        const char* which = translate == &translate_symbols ? "translate_symbols" : "literal scan";
        EXPECT_EQ(outcome.error, 0) << which << ": " << label;
        EXPECT_EQ(outcome.line, after) << which << ": " << label;
        // With no filler in the store, the live total must equal the cost of the result alone. A
        // temporary string left behind, or the old line not released, would make it larger.
        EXPECT_EQ(outcome.live_after, string_cost(static_cast<int>(after.size()))) << which << ": " << label;
    }
}

TEST(SymbolTable, HoldsTheThirtyFourRowsInOrder) {
    struct Row { const char* code; int byte; };
    const Row rows[] = {
        {"03b1", 224}, {"03b2", 225}, {"03b3", 166}, {"03b4", 235}, {"03b5", 238}, {"e7c5", 189}, {"03b7", 252},
        {"03b8", 233}, {"03b9", 190}, {"03ba", 193}, {"03bb", 168}, {"03bc", 230}, {"00b5", 230}, {"03bd", 254},
        {"03be", 195}, {"e7c2", 227}, {"03c1", 167}, {"03c3", 229}, {"03c4", 232}, {"03c5", 171}, {"03c6", 197},
        {"03c8", 215}, {"03c9", 247}, {"e7c4", 226}, {"0394", 185}, {"0398", 186}, {"039b", 173}, {"039e", 155},
        {"220f", 210}, {"2211", 228}, {"03a5", 209}, {"03a6", 232}, {"03a8", 188}, {"03a9", 234},
    };
    // This must be an ASSERT: the loop below indexes kSymbolTable by the expected rows and would
    // read past its end if the table were shorter.
    ASSERT_EQ(kSymbolTable.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(kSymbolTable[i].code, rows[i].code) << "row " << i + 1;
        EXPECT_EQ(kSymbolTable[i].byte, rows[i].byte) << "row " << i + 1;
    }
}

// Each code alone, inside text, and with its letters in capitals.
TEST(TranslateSymbols, EveryCodeOfTheTable) {
    for (const SymbolRow& row : kSymbolTable) {
        const std::string code(row.code);
        const std::string byte(1, static_cast<char>(row.byte));
        expect_both_give(escape(code), byte, code + " alone");
        expect_both_give("a" + escape(code) + "bc", "a" + byte + "bc", code + " in text");
        expect_both_give(escape(code) + escape(code), byte + byte, code + " twice");
        std::string capitals = code;
        for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Codes made of digits only, such as 0394 or 2211, are the same in capitals and do get
        // translated, so expecting them unchanged would fail.
        if (capitals != code) expect_both_give(escape(capitals), escape(capitals), code + " in capitals");
        // Three characters of the code leave the escape one byte short at the line's end, so no
        // pattern can match there.
        expect_both_give("x" + escape(code.substr(0, 3)), "x" + escape(code.substr(0, 3)), code + " cut short");
    }
}

TEST(TranslateSymbols, EdgeCases) {
    struct Case { const char* before; const char* after; const char* shows; };
    const Case cases[] = {
        {"", "", "nothing to scan"},
        {"x[127]03b1y", "x[224]y", "one escape replaced, the rest moves forward"},
        {"[127]03b1[127]03b2", "[224][225]", "escapes side by side are all replaced"},
        {"[127]2211[127]2211[127]2211", "[228][228][228]", "every occurrence of a code"},
        {"[127][127]03b1", "[127][224]", "a lone escape byte stays; the escape behind it is replaced"},
        {"[127]03c0[127]03b1", "[127]03c0[224]", "an unknown code stays and does not hinder the next"},
        {"[127]03B1", "[127]03B1", "capital hexadecimal letters do not match"},
        {"ab[127]03b", "ab[127]03b", "an escape cut short by the line's end stays"},
        {"[127]03c4[127]03a6[127]03bc[127]00b5", "[232][232][230][230]", "two pairs of codes share a byte"},
        {"plain text, no escape byte [0][255]", "plain text, no escape byte [0][255]", "a line without 127 is unchanged"},
        {"[127]03b[127]03b1", "[127]03b[224]", "an escape byte inside a cut-short code starts the next escape"},
        {"[127]03b1[127]", "[224][127]", "a lone escape byte at the end stays"},
    };
    // The cases are C strings, so a NUL has to be written as [0]; a real one would end the text
    // early. bytes_of turns it into the byte only after the length is known.
    for (const Case& c : cases) expect_both_give(bytes_of(c.before), bytes_of(c.after), c.shows);
}

TEST(TranslateSymbols, ALineOfEscapesOnlyShrinksToAFifth) {
    std::string before;
    std::string after;
    for (int i = 0; i < 600; ++i) {
        // The rows are taken in turn: 600 escapes go through the 34 rows 17 times and then through
        // the first 22, making 3000 bytes that shrink to 600.
        const SymbolRow& row = kSymbolTable[static_cast<std::size_t>(i) % kSymbolTable.size()];
        before += escape(row.code);
        after.push_back(static_cast<char>(row.byte));
    }
    expect_both_give(before, after, "escapes only");
}

// The room the line needs, worked out by hand: forming the first pattern
// takes 4 + 8 bytes; replacing at I in a line of len bytes takes the leading
// part, the byte's string and their join, or the join, the trailing part and
// the new line, whichever is more (an empty part joined builds nothing).
TEST(TranslateSymbols, RunsOutOfStringSpaceWhereTheScanDoes) {
    struct Case { const char* line; int least_free_room; const char* why; };
    const Case cases[] = {
        {"", 0, "an empty line forms no pattern"},
        {"x", 12, "the first pattern"},
        {"[127]03b1", 12, "replacing at 1 of 5 needs less than the pattern"},
        {"x[127]03b1y", 14, "at 2 of 7: head 4 + trailing part 4 + new line 6"},
        {"xyz[127]03b1", 16, "at 4 of 8, nothing behind: lead 6 + byte 4 + head 6"},
        {"abcdefgh[127]03b1", 26, "at 9 of 13, nothing behind: lead 10 + byte 4 + head 12"},
        {"abcdefgh[127]03b1ijk", 32, "at 9 of 16: head 12 + trailing part 6 + new line 14"},
    };
    for (const Case& c : cases) {
        const std::string line = bytes_of(c.line);
        for (Translation translate : {&translate_symbols, &literal_scan}) {
            EXPECT_EQ(least_free_room(translate, line), c.least_free_room) << c.line << ": " << c.why;
            // The empty line needs no room, and two bytes less would be a negative amount.
            if (c.least_free_room < 2) continue;
            // Room comes in steps of two bytes, so this is the largest amount that must fail. For
            // "x" it is 10, where the escape byte's string takes 4 and the 8 for the pattern no
            // longer fit.
            const TranslationOutcome short_of_room = run_translation(translate, line, c.least_free_room - 2);
            EXPECT_EQ(short_of_room.error, errors::kOutOfStringSpace) << c.line;
            // The line is assigned only after all its parts are built, so a failed replacement
            // leaves it as it was. This check relies on each case having at most one escape: with
            // more, an earlier replacement could already have changed the line.
            EXPECT_EQ(short_of_room.line, line) << c.line;
            EXPECT_EQ(short_of_room.live_after, short_of_room.live_before) << c.line;
        }
    }
}

// Random lines built from the pieces that matter to the scan.
class LineMaker : public testing::SplitMix64 {
public:
    explicit LineMaker(std::uint64_t seed) : SplitMix64(seed) {}

    // A line of `length` bytes; `plain` of every 16 pieces are ordinary text.
    std::string line(int length, int plain) {
        std::string out;
        while (static_cast<int>(out.size()) < length) {
            // A `plain` of 0 gives no ordinary text and 16 gives nothing else, which is why
            // callers draw it from 0 to 16.
            if (below(16) < plain) {
                add_text(out);
            } else {
                add_piece(out);
            }
        }
        // Pieces are added whole and may overshoot, so the surplus is cut off, sometimes through
        // the middle of an escape.
        out.resize(static_cast<std::size_t>(length));
        if (length > 0 && below(4) == 0) {
            // End on an escape cut short.
            const std::string cut = escape(row().code.substr(0, static_cast<std::size_t>(below(kCodeLength))));
            // The cut escape overwrites the tail, so the length stays as asked. With 10 bytes and
            // a cut of 4, 6 are kept; with 2 bytes and a cut of 4, none are kept and only the
            // first 2 of the cut are used.
            const std::size_t keep = out.size() > cut.size() ? out.size() - cut.size() : 0;
            out = out.substr(0, keep) + cut.substr(0, out.size() - keep);
        }
        return out;
    }

private:
    const SymbolRow& row() { return kSymbolTable[static_cast<std::size_t>(below(static_cast<int>(kSymbolTable.size())))]; }

    void add_text(std::string& out) {
        const int n = 1 + below(40);
        // The characters run from 32 to 126, so ordinary text never brings in the escape byte 127.
        for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(' ' + below(95)));
    }

    void add_piece(std::string& out) {
        static constexpr char kHex[] = "0123456789abcdefABCDEF";
        switch (below(10)) {
            case 0:
            case 1:
                out += escape(row().code);
                break;
            // A code without letters comes out unchanged here and is therefore a real escape.
            case 2: {  // capital letters
                std::string code(row().code);
                for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                out += escape(code);
                break;
            }
            case 3:
                out.push_back(static_cast<char>(kEscapeByte));
                break;
            case 4:
                // Two to six escape bytes in a row; only the last of them can begin a table
                // escape, with the piece that follows.
                out.append(static_cast<std::size_t>(2 + below(5)), static_cast<char>(kEscapeByte));
                break;
            case 5: {  // a code of hexadecimal characters, rarely one of the table
                std::string code;
                // Each character chooses afresh between the first 16 entries, digits and small
                // letters, and all 22 with the capitals, so one code can mix both cases.
                for (int i = 0; i < kCodeLength; ++i) code.push_back(kHex[below(16 + 6 * below(2))]);
                out += escape(code);
                break;
            }
            case 6: {  // a code of any bytes
                std::string code;
                // The code itself may hold an escape byte, so that another escape can start inside
                // this one.
                for (int i = 0; i < kCodeLength; ++i) code.push_back(static_cast<char>(below(256)));
                out += escape(code);
                break;
            }
            case 7:
                out.push_back(static_cast<char>(below(256)));
                break;
            case 8:  // cut short inside the line
                out += escape(row().code.substr(0, static_cast<std::size_t>(below(kCodeLength))));
                break;
            default:  // a table escape behind a lone escape byte
                out.push_back(static_cast<char>(kEscapeByte));
                out += escape(row().code);
                break;
        }
    }

};

// Gives the line's size rather than its bytes, which may be unprintable and up to 32767 long.
std::string describe(const TranslationOutcome& o) {
    return "error " + std::to_string(o.error) + ", live " + std::to_string(o.live_before) + " -> " +
           std::to_string(o.live_after) + ", " + std::to_string(o.line.size()) + " bytes";
}

std::uint64_t test_seed() {
    // Base 0 accepts the 0x form in which the test prints its seed, so a printed seed can be
    // passed back as it is. Text that is no number gives seed 0.
    if (const char* text = std::getenv("KORVEL_TEST_SEED")) return std::strtoull(text, nullptr, 0);
    return 0x6B6F7276656C0003u;
}

// translate_symbols and the literal scan, line by line and store state by
// store state: the same bytes, the same error and the same store afterwards.
TEST(TranslateSymbols, AgreesWithTheLiteralScan) {
    const std::uint64_t seed = test_seed();
    std::cout << "seed 0x" << std::hex << seed << std::dec << " (set KORVEL_TEST_SEED to change)\n";
    LineMaker maker(seed);

    // `store_states` is how many of the free-room amounts listed below are tried for each line,
    // counted from the front.
    struct Batch { int lines; int longest; int store_states; };
    const Batch batches[] = {
        {3000, 120, 4},   // short lines, every store state
        {60, 4096, 2},
        {4, 32767, 2},    // the string limit: few, the scan is quadratic
    };
    int lines = 0;
    int comparisons = 0;
    int mismatches = 0;
    for (const Batch& batch : batches) {
        // The mismatch count runs on across batches, so after five the remaining batches are
        // skipped as well.
        for (int n = 0; n < batch.lines && mismatches < 5; ++n) {
            // The first line of each batch has exactly the greatest length, so the limit is met
            // whatever the seed.
            const int length = n == 0 ? batch.longest : maker.below(batch.longest + 1);
            const std::string line = maker.line(length, maker.below(17));
            ++lines;
            // Around the least room the line needs, and somewhere below it.
            const int least = least_free_room(&translate_symbols, line);
            // The third amount is even and lies between 0 and `least` + 14: for a least room of 12
            // it is 0 to 26. It is drawn even when the resize below drops it, so the generator's
            // sequence does not depend on `store_states`.
            std::vector<int> rooms = {least, least - 2, maker.below(least / 2 + 8) * 2, kStoreSize};
            rooms.resize(static_cast<std::size_t>(batch.store_states));
            for (const int room : rooms) {
                // A line that needs no room, such as an empty one, makes `least - 2` negative.
                if (room < 0) continue;
                ++comparisons;
                const TranslationOutcome fast = run_translation(&translate_symbols, line, room);
                const TranslationOutcome scan = run_translation(&literal_scan, line, room);
                // Equality covers the line, the error and both live totals, so a difference in
                // store use alone counts as a mismatch.
                if (fast == scan) continue;
                ++mismatches;
                // When the lines are equal this ends at their length, and the difference lies in
                // the error or the live totals.
                std::size_t at = 0;
                while (at < fast.line.size() && at < scan.line.size() && fast.line[at] == scan.line[at]) ++at;
                ADD_FAILURE() << "line " << lines << " of " << line.size() << " bytes, free room " << room
                              << ": translate_symbols " << describe(fast) << "; literal scan " << describe(scan)
                              << "; lines differ from byte " << at;
            }
        }
    }
    std::cout << lines << " random lines, " << comparisons << " comparisons\n";
}

}  // namespace
}  // namespace korvel::convert
