// read_line over a scripted channel against the line rules told literally
// (support/line_rules): the same lines and the same error, whatever the
// sizes of the pieces the reads hand the bytes out in, on a document on
// disk and on a character device.
//
// The one error the rules cannot foresee is 14, the string store without
// room for a line gathered in more than one piece of 255 bytes: the lines
// before it must be the same, and the rules' next line longer than a piece.
//
// Input: one byte of flags (bit 0: a character device), three bytes of
// piece sizes, then the document.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "errors/raise.hpp"
#include "files/text_files.hpp"
#include "support/fuzz_host.hpp"
#include "support/line_rules.hpp"

namespace {

using korvel::fuzzing::ReadOutcome;

constexpr int kOutOfStringSpace = 14;
constexpr std::size_t kPiece = 255;

bool agree(const ReadOutcome& layer, const ReadOutcome& rules) {
    if (layer.error != kOutOfStringSpace) return layer == rules;
    const std::size_t n = layer.lines.size();
    if (rules.lines.size() < n || !std::equal(layer.lines.begin(), layer.lines.end(), rules.lines.begin())) return false;
    const std::size_t next = rules.lines.size() > n ? rules.lines[n].size() : rules.failing;
    return (rules.lines.size() > n || rules.error != 0) && next > kPiece;
}

ReadOutcome read_by_the_layer() {
    ReadOutcome outcome;
    try {
        korvel::files::open_for_reading("DOC.MTH", 1);
        korvel::strings::Str line;
        while (!korvel::files::at_end_of_file(1)) {
            line = korvel::files::read_line(1);
            outcome.lines.emplace_back(line.view());
        }
    } catch (const korvel::errors::RunError& error) {
        outcome.error = error.number;
    }
    return outcome;
}

void print(const char* who, const ReadOutcome& o) {
    std::fprintf(stderr, "%s: error %d, %zu lines\n", who, o.error, o.lines.size());
    for (const std::string& line : o.lines) std::fprintf(stderr, "  [%zu bytes]\n", line.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    korvel::fuzzing::FakeHost host;
    host.files.character_device = (data[0] & 1) != 0;
    host.files.pieces = {std::size_t{data[1]} + 1, std::size_t{data[2]} * 4 + 1, std::size_t{data[3]} * 64 + 1};
    host.files.document.assign(reinterpret_cast<const char*>(data + 4), size - 4);

    const ReadOutcome layer = read_by_the_layer();
    const ReadOutcome rules = korvel::fuzzing::read_by_the_rules(host.files.document, host.files.character_device);
    if (!agree(layer, rules)) {
        std::fprintf(stderr, "read_line differs from the line rules (%s, %zu bytes)\n",
                     host.files.character_device ? "device" : "disk", host.files.document.size());
        print("read_line", layer);
        print("rules", rules);
        std::abort();
    }
    return 0;
}
