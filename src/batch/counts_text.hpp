#pragma once
// The texts of korvel-all's counts: the progress line and the summary.

#include <cstddef>
#include <string>

namespace korvel::batch {

struct Counts {
    std::size_t total = 0;      // documents found
    std::size_t converted = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;    // korvel's own outputs passed over

    std::size_t done() const { return converted + failed + skipped; }
};

// 1234567 as "1,234,567".
std::string grouped(std::size_t n);

// "1,234 of 10,000, 3 failed"
std::string progress_text(const Counts& counts);

// "10,000 documents: 9,997 converted, 3 failed", then ", 2 skipped" when
// outputs were passed over and ", 5 not started" after an interruption.
std::string summary_text(const Counts& counts);

}  // namespace korvel::batch
