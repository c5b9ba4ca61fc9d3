// The names of a --files-from list on any bytes: no name is empty or holds
// its end byte, and the names joined by that byte give the list back with
// its empty names dropped.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "batch/name_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    for (const bool null_ended : {false, true}) {
        const char end = null_ended ? '\0' : '\n';
        std::string joined;
        for (const std::string& name : korvel::batch::split_names(list, null_ended)) {
            if (name.empty() || name.find(end) != std::string::npos) {
                std::fprintf(stderr, "a name that is empty or holds its end\n");
                std::abort();
            }
            joined += name;
            joined += end;
        }
        std::string expected;
        bool at_start = true;
        for (char c : list) {
            if (c == end) {
                if (!at_start) expected += end;
                at_start = true;
            } else {
                expected += c;
                at_start = false;
            }
        }
        if (!at_start) expected += end;
        if (joined != expected) {
            std::fprintf(stderr, "the names do not give the list back\n");
            std::abort();
        }
    }
    return 0;
}
