// command_tail against its rules told literally: leading blanks skipped,
// the bytes up to the first CR or NUL, a to z raised to capitals; and every
// call gives the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/command_tail.hpp"
#include "support/fuzz_host.hpp"

namespace {

std::string tail_by_the_rules(const std::string& given) {
    std::size_t at = 0;
    while (at < given.size() && given[at] == ' ') ++at;
    std::string tail;
    for (; at < given.size() && given[at] != '\r' && given[at] != '\0'; ++at) {
        const char c = given[at];
        tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return tail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLongestTail = 126;  // what the system hands over
    if (size > kLongestTail) return 0;
    korvel::fuzzing::FakeHost host;
    host.streams.tail.assign(reinterpret_cast<const char*>(data), size);
    const std::string expected = tail_by_the_rules(host.streams.tail);
    for (int call = 0; call < 2; ++call) {
        const korvel::strings::Str tail = korvel::console::command_tail();
        if (tail.view() != expected) {
            std::fprintf(stderr, "call %d: command_tail gives %zu bytes, the rules %zu\n", call, tail.view().size(),
                         expected.size());
            std::abort();
        }
    }
    return 0;
}
