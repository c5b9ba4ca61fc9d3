/*
 * Builds the expected result of a conversion from rules alone. The document is cut into lines by
 * read_by_the_rules, lines ending in a tilde are joined with what follows, and each completed line
 * is translated and written with CR LF. The reader's error is taken over only after all the lines
 * it gave have been joined, so a join past the limit on an earlier line wins.
 */
#include "support/conversion_oracle.hpp"

#include <algorithm>

#include "convert/symbol_table.hpp"

namespace korvel::fuzzing {

std::string translate_by_the_table(const std::string& line) {
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        bool replaced = false;
        // The escape byte and its four code bytes must all be there; a shorter rest of line is
        // copied unchanged.
        if (static_cast<unsigned char>(line[i]) == convert::kEscapeByte && i + 5 <= line.size()) {
            for (const convert::SymbolRow& row : convert::kSymbolTable) {
                if (line.compare(i + 1, 4, row.code) == 0) {
                    out += static_cast<char>(row.byte);
                    i += 5;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += line[i++];
    }
    return out;
}

Conversion convert_by_the_rules(const std::string& document, const ReadCalls& calls) {
    constexpr std::size_t kStringLimit = 32767;
    constexpr int kIllegalFunctionCall = 5;
    const ReadOutcome read = read_by_the_rules(document, calls);
    Conversion c;
    std::string pending;
    for (const std::string& line : read.lines) {
        c.longest_join = std::max(c.longest_join, pending.size() + line.size());
        const bool continued = !line.empty() && line.back() == '~';
        const std::size_t kept = continued ? line.size() - 1 : line.size();
        // The tilde does not count: 32760 pending bytes and an 8-byte continued line make 32767
        // and pass.
        if (pending.size() + kept > kStringLimit) {
            c.error = kIllegalFunctionCall;
            c.step = continued ? Step::join_continued : Step::join_complete;
            return c;
        }
        pending.append(line, 0, kept);
        if (continued) continue;
        c.document += translate_by_the_table(pending) + "\r\n";
        pending.clear();
    }
    c.error = read.error;
    c.step = read.step == ReadStep::end_test ? Step::end_test : Step::read_line;
    if (read.error != 0) c.longest_join = std::max(c.longest_join, pending.size() + read.failing);
    return c;
}

}  // namespace korvel::fuzzing
