// Whole runs of the converter over a disk in memory, the command tail
// fuzzed, against the start-up and naming rules told literally: the name is
// the tail without its leading blanks, up to a CR or NUL, a to z raised to
// capitals, cut before its first "."; more than 7 characters is refused with
// both messages and the prompt before any file is touched; otherwise the
// run touches no file but the output name (name + "5.MTH") and the input
// name (name + ".MTH"), an input name the name rules refuse (when the
// output name passes them) is 64 at the input's open before any file is
// touched, and a document that is there is converted.
//
// Input: the command tail as the system hands it over (any length).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/call_sites.hpp"
#include "convert/converter.hpp"
#include "errors/raise.hpp"
#include "files/channel_table.hpp"
#include "files/file_names.hpp"
#include "files/text_files.hpp"
#include "frame/program.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"
#include "strings/string_store.hpp"
#include "support/fuzz_host.hpp"
#include "support/memory_disk.hpp"
#include "support/tail_rules.hpp"

namespace {

using korvel::fuzzing::MemoryDisk;

constexpr char kDocument[] = "A~\r\nB\r\n";
constexpr char kConverted[] = "AB\r\n";
constexpr char kRefusal[] =
    "\r\n\r\nFilename too long.Maximum 7 characters.\r\nRename your file and restart the procedure.\r\nPress any key";

[[noreturn]] void fail(const char* what, const std::string& tail, const std::string& out) {
    std::fprintf(stderr, "%s\ntail (%zu bytes), output:\n%s\n", what, tail.size(), out.c_str());
    std::abort();
}

std::string name_by_the_rules(const std::string& given) {
    const std::string tail = korvel::fuzzing::tail_by_the_rules(given);
    return tail.substr(0, tail.find('.'));
}

// The full path name the name rules give, or "" when they refuse it (or it
// is a device word, or holds a pattern).
std::string rules_path(const std::string& name) {
    if (korvel::files::device_word(name) != korvel::files::DeviceWord::none) return "";
    try {
        const korvel::files::FullPathName full = korvel::files::full_path_name(name);
        return full.pattern ? "" : MemoryDisk::key(full.path);
    } catch (const korvel::errors::RunError&) {
        return "";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024) return 0;
    korvel::fuzzing::QuietStreams streams;
    streams.input = "\r";
    MemoryDisk disk;
    streams.tail.assign(reinterpret_cast<const char*>(data), size);
    const korvel::platform::Platform previous =
        korvel::platform::install({&streams, &disk, korvel::platform::current().terminal});
    korvel::strings::store_reset();
    korvel::files::release_all_channels();

    const std::string name = name_by_the_rules(streams.tail);
    const std::string output = rules_path(name + "5.MTH");
    const std::string input = rules_path(name + ".MTH");
    if (!input.empty()) disk.documents[input] = kDocument;
    korvel::strings::store_reset();

    const int status = korvel::frame::run_program(
        &korvel::convert::run_converter,
        korvel::frame::EndOfRunClose{&korvel::files::close_all_channels, korvel::convert::site::kEndOfRunClose});
    const std::string& out = streams.output;

    if (name.size() > 7) {
        if (out != std::string(kRefusal) + "\r\n" || status != 0) fail("a long name not refused so", streams.tail, out);
        if (!disk.touched.empty()) fail("a refused name touched a file", streams.tail, out);
    } else {
        for (const std::string& touched : disk.touched) {
            const std::string k = MemoryDisk::key(touched);
            if (k != output && k != input) fail("a file of another name was touched", streams.tail, out);
        }
        if (output.empty() && !disk.touched.empty()) fail("an output name refused but touched", streams.tail, out);
        if (!output.empty() && input.empty() && korvel::files::device_word(name + ".MTH") == korvel::files::DeviceWord::none) {
            const bool bad_name = out == "\r\n\r\n\r\nBad file name in module KORVEL   at address 0F2C:00D9\r\n";
            // A pattern in the input name is refused at its open as well.
            if (!bad_name || status != 255 || !disk.touched.empty()) fail("a refused input name", streams.tail, out);
        }
        if (!output.empty() && !input.empty() && output != input) {
            if (status != 0 || disk.documents[output] != kConverted) fail("a document not converted", streams.tail, out);
        }
        if (status != 0 && status != 255) fail("an exit status of neither end", streams.tail, out);
    }
    korvel::files::release_all_channels();
    korvel::strings::store_reset();
    korvel::platform::install(previous);
    return 0;
}
