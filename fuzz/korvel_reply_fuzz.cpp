// korvel-all's reading of a run's output on any bytes (the first byte the
// exit status): the text of the line holds no line end and no CR, and a
// document counts as converted only after status 0 and a "created" line
// (CRs dropped, as korvel-all reads the output).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "batch/korvel_reply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int status = data[0] % 4 == 0 ? 0 : data[0];
    const std::string_view output(reinterpret_cast<const char*>(data + 1), size - 1);
    const korvel::batch::Reply reply = korvel::batch::read_reply(output, status, "dir/");
    if (reply.text.empty() || reply.text.find_first_of("\r\n") != std::string_view::npos) {
        std::fprintf(stderr, "a line text that is empty or holds a line end\n");
        std::abort();
    }
    std::string without_cr;
    for (char c : output) {
        if (c != '\r') without_cr += c;
    }
    if (reply.converted && (status != 0 || without_cr.find(" created") == std::string::npos)) {
        std::fprintf(stderr, "converted without status 0 and a created line\n");
        std::abort();
    }
    return 0;
}
