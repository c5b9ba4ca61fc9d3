/*
 * Builds the progress and summary texts, passing each number through grouped.
 */
#include "batch/counts_text.hpp"

namespace korvel::batch {

std::string grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when a multiple of three digits is left: in 1234567 at i = 1
        // and i = 4. The test on i keeps 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string progress_text(const Counts& counts) {
    return grouped(counts.done()) + " of " + grouped(counts.total) + ", " + grouped(counts.failed) + " failed";
}

std::string summary_text(const Counts& counts) {
    std::string text = grouped(counts.total) + (counts.total == 1 ? " document: " : " documents: ") +
                       grouped(counts.converted) + " converted, " + grouped(counts.failed) + " failed";
    if (counts.skipped > 0) text += ", " + grouped(counts.skipped) + " skipped";
    if (counts.done() < counts.total) text += ", " + grouped(counts.total - counts.done()) + " not started";
    return text;
}

}  // namespace korvel::batch
