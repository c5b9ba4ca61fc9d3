// command_tail against its rules told literally: leading blanks skipped,
// the bytes up to the first CR or NUL, a to z raised to capitals; and every
// call gives the same. Tails the system hands over (at most 126 bytes), and
// tails the host rebuilds from arguments of any length: one blank, the
// arguments joined by single blanks, cut after 126 bytes.
//
// Input: one byte (bit 0: arguments, split at each NUL, else the tail
// itself), then the bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/streams.hpp"

#include "console/command_tail.hpp"
#include "support/fuzz_host.hpp"
#include "support/tail_rules.hpp"

using korvel::fuzzing::tail_by_the_rules;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLongestTail = 126;  // what the system hands over
    if (size < 1 || size > 4096) return 0;
    korvel::fuzzing::FakeHost host;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string expected;
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    if ((data[0] & 1) != 0) {
        // The host's own streams, over arguments.
        std::string joined;
        std::size_t at = 0;
        arguments.emplace_back("korvel");
        do {
            const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
            arguments.push_back(bytes.substr(at, end - at));
            joined += ' ' + arguments.back();
            at = end + 1;
        } while (at <= bytes.size());
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        korvel::platform::set_arguments(static_cast<int>(arguments.size()), argv.data());
        korvel::platform::Platform hosted = korvel::platform::current();
        hosted.streams = &korvel::platform::host_streams();
        korvel::platform::install(hosted);
        expected = tail_by_the_rules(joined.substr(0, kLongestTail));
    } else {
        if (bytes.size() > kLongestTail) return 0;
        host.streams.tail = bytes;
        expected = tail_by_the_rules(host.streams.tail);
    }
    for (int call = 0; call < 2; ++call) {
        const korvel::strings::Str tail = korvel::console::command_tail();
        if (tail.view() != expected) {
            std::fprintf(stderr, "call %d: command_tail gives %zu bytes, the rules %zu\n", call, tail.view().size(),
                         expected.size());
            std::abort();
        }
    }
    korvel::platform::set_arguments(0, nullptr);  // the arguments go with this input
    return 0;
}
