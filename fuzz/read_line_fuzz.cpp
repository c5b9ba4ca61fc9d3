// read_line over a scripted channel against the line rules told literally
// (support/line_rules): the same lines and the same error, whatever the
// sizes of the pieces the reads hand the bytes out in, on a document on
// disk and on a character device.
//
// The one error the rules cannot foresee is 14, the string store without
// room for a line gathered in more than one piece of 255 bytes: the lines
// before it must be the same, and the rules' next line longer than a piece.
//
// A read that the host refuses (the n-th, chosen by the input) ends the run
// with the number of a refused read: 75, 70 for a sharing or lock
// violation, 57 on a character device or for a failing disk; the lines
// before it are the rules' first lines.
//
// Input: one byte of flags (bit 0: a character device; bits 1 and 2: how a
// read is refused), one byte choosing the read refused (0: none), three
// bytes of piece sizes, then the document.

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

// A refusal of a read, and the number it must end the run with.
struct Refusal {
    korvel::platform::HostReply reply;
    int on_disk;
    int on_device;
};

Refusal refusal(int kind) {
    namespace dos = korvel::platform::dos;
    Refusal r;
    switch (kind) {
    case 0:
        r.reply.code = dos::kAccessDenied;
        r.on_disk = 75;
        break;
    case 1:
        r.reply.code = dos::kAccessDenied;
        r.reply.extended = dos::kLockViolation;
        r.on_disk = 70;
        break;
    case 2:
        r.reply.code = dos::kGeneralFailure;
        r.on_disk = 75;
        break;
    default:
        r.reply.critical.reported = true;
        r.reply.critical.code = korvel::platform::critical::kGeneralFailure;
        r.on_disk = 57;
        break;
    }
    r.on_device = 57;  // every refused read of a character device
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    korvel::fuzzing::FakeHost host;
    host.files.character_device = (data[0] & 1) != 0;
    const Refusal refused = refusal((data[0] >> 1) & 3);
    host.files.fail_read = data[1];
    host.files.read_failure = refused.reply;
    host.files.pieces = {std::size_t{data[2]} + 1, std::size_t{data[3]} * 4 + 1, std::size_t{data[4]} * 64 + 1};
    host.files.document.assign(reinterpret_cast<const char*>(data + 5), size - 5);

    const ReadOutcome layer = read_by_the_layer();
    const ReadOutcome rules = korvel::fuzzing::read_by_the_rules(host.files.document, host.files.character_device);
    if (host.files.fail_read != 0 && host.files.reads >= host.files.fail_read) {
        // The run ended at the refused read, with the lines before it.
        const int expected = host.files.character_device ? refused.on_device : refused.on_disk;
        const bool prefix = layer.lines.size() <= rules.lines.size() &&
                            std::equal(layer.lines.begin(), layer.lines.end(), rules.lines.begin());
        if ((layer.error != expected && layer.error != kOutOfStringSpace) || !prefix) {
            std::fprintf(stderr, "a refused read (%d) gave error %d after %zu lines\n", expected, layer.error,
                         layer.lines.size());
            std::abort();
        }
        return 0;
    }
    if (!agree(layer, rules)) {
        std::fprintf(stderr, "read_line differs from the line rules (%s, %zu bytes)\n",
                     host.files.character_device ? "device" : "disk", host.files.document.size());
        print("read_line", layer);
        print("rules", rules);
        std::abort();
    }
    return 0;
}
