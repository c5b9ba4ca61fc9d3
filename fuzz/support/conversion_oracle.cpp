#include "support/conversion_oracle.hpp"

#include <algorithm>

#include "convert/symbol_table.hpp"

namespace korvel::fuzzing {

std::string translate_by_the_table(const std::string& line) {
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        bool replaced = false;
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
    const ReadOutcome read = read_by_the_rules(document, calls);
    Conversion c;
    c.error = read.error;
    c.step = read.step;
    std::string pending;
    for (const std::string& line : read.lines) {
        c.longest_join = std::max(c.longest_join, pending.size() + line.size());
        if (!line.empty() && line.back() == '~') {
            pending.append(line, 0, line.size() - 1);
            continue;
        }
        pending += line;
        c.document += translate_by_the_table(pending) + "\r\n";
        pending.clear();
    }
    if (read.error != 0) c.longest_join = std::max(c.longest_join, pending.size() + read.failing);
    return c;
}

}  // namespace korvel::fuzzing
