// korvel-all's command line on any arguments (the input split at NUL bytes):
// parsing never fails but by a usage error with its message; a run has 1 to
// 1024 jobs and its names are arguments, each as given and in order.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_options.hpp"

namespace {

using korvel::batch::Action;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (size > 0) args.push_back(current);

    const korvel::batch::BatchOptions options = korvel::batch::parse_batch_options(args);
    if (options.action == Action::usage_error) {
        if (options.error.empty()) fail("a usage error without its message");
        return 0;
    }
    if (options.jobs < 1 || options.jobs > korvel::batch::kMostJobs) fail("jobs out of range");
    if (options.action == Action::run && options.sources.empty()) fail("a run without a name");

    std::size_t next = 0;
    for (const korvel::batch::Source& source : options.sources) {
        if (source.is_list) continue;
        while (next < args.size() && args[next] != source.text) ++next;
        if (next == args.size()) fail("a name that is no argument, or out of order");
        ++next;
    }
    return 0;
}
