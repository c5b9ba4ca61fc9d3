#pragma once
// The whole converter run on a disk in memory, for the fuzz targets of the
// conversion loop: the command tail DOC, DOC.MTH holding the document, the
// prompt answered with Enter; read calls that hand the document out in
// pieces of chosen sizes, and one read or write call that the disk refuses.

#include <cstddef>
#include <string>
#include <vector>

namespace korvel::fuzzing {

struct DiskFaults {
    std::vector<std::size_t> pieces{std::size_t{1} << 30};  // the sizes read calls give in turn
    int failing_read = 0;   // the read call of DOC.MTH refused (from 1; 0 for none)
    int failing_write = 0;  // the write call of DOC5.MTH refused, once DOC.MTH is open
};

struct Outcome {
    int status = 0;
    std::string console;
    std::string document;  // DOC5.MTH, or "(none)"
    bool operator==(const Outcome&) const = default;
};

// One run, the conversion loop's fast way on or off.
Outcome convert_on_memory_disk(const std::string& document, const DiskFaults& faults, bool fast);

}  // namespace korvel::fuzzing
