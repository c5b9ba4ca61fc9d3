// korvel-show: prints converted documents as UTF-8 for reading on a terminal.

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "batch/out_stream.hpp"
#include "batch/show_bytes.hpp"

namespace {

using namespace korvel::batch;

constexpr std::string_view kHelp =
    "Usage: korvel-show [OPTION]... [DOCUMENT]...\n"
    "Print documents made by korvel as UTF-8 text: each symbol byte as the\n"
    "character it stands for, the other bytes from 128 on as code page 437\n"
    "shows them, CR LF as a line end. With no DOCUMENT, or when DOCUMENT is -,\n"
    "read standard input.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n";

// Shows one document; false (with a message) when it could not be read.
bool show(const std::string& path) {
    const bool is_stdin = path == "-";
    const int fd = is_stdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        write_all(2, "korvel-show: " + path + ": " + std::strerror(errno) + "\n");
        return false;
    }
    // Lives across all reads of one document, so a CR LF split between two buffers still becomes
    // one line end; each document starts with a fresh state.
    DocumentShow document;
    std::string out;
    char buffer[65536];
    bool read_well = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is repeated, not reported as an error.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            write_all(2, "korvel-show: " + path + ": " + std::strerror(errno) + "\n");
            read_well = false;
        }
        // Zero is the end of the input, a negative count the error reported above; both leave the
        // loop.
        if (got <= 0) break;
        // feed appends, so the text already written is dropped first.
        out.clear();
        document.feed(std::string_view(buffer, static_cast<std::size_t>(got)), out);
        if (!write_all(1, out)) {
            read_well = false;
            break;
        }
    }
    // A CR that was the last byte read is still held back in document; finish gives it out.
    out.clear();
    document.finish(out);
    write_all(1, out);
    // Descriptor 0 was not opened here and stays open.
    if (!is_stdin) ::close(fd);
    return read_well;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    bool options_ended = false;
    // All arguments are read before a document is opened, so --help or an unknown option ends the
    // program with no document shown, even when names stand before it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_ended && arg == "--") {
            options_ended = true;
        } else if (!options_ended && arg == "--help") {
            return write_all(1, kHelp) ? 0 : 1;
        } else if (!options_ended && arg == "--version") {
            return write_all(1, "korvel-show (korvel) " KORVEL_VERSION "\n") ? 0 : 1;
        } else if (!options_ended && arg.size() > 1 && arg[0] == '-') {
            write_all(2, "korvel-show: unrecognized option '" + arg + "'\nTry 'korvel-show --help' for more information.\n");
            return 2;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.empty()) paths.push_back("-");
    bool all_well = true;
    // show stands to the left of && so that it runs for every path; the other way round, the first
    // failure would skip the documents after it.
    for (const std::string& path : paths) all_well = show(path) && all_well;
    return all_well ? 0 : 1;
}
