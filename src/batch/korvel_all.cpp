// korvel-all: converts many documents with one run of korvel each.

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "batch/batch_options.hpp"
#include "batch/batch_run.hpp"
#include "batch/documents.hpp"
#include "batch/interrupts.hpp"
#include "batch/korvel_child.hpp"
#include "batch/name_list.hpp"
#include "batch/out_stream.hpp"

namespace {

using namespace korvel::batch;

// Also the status when a list of names cannot be read or korvel is not found.
constexpr int kUsageStatus = 2;

constexpr std::string_view kHelp =
    "Usage: korvel-all [OPTION]... DOCUMENT|DIRECTORY...\n"
    "Convert .MTH documents with korvel, one run for each, answering its prompt\n"
    "with Enter. A DIRECTORY stands for every document below it (a name ending\n"
    "in .MTH in any case). One line for each document on standard output, in\n"
    "the order given.\n"
    "\n"
    "  -j, --jobs=N           run N conversions at once (default 1)\n"
    "      --files-from=FILE  read further names from FILE, one a line\n"
    "                         (- for standard input)\n"
    "  -0, --null             names in FILE are ended by NUL, not by a line end\n"
    "      --include-outputs  convert NAME5.MTH even beside its NAME.MTH\n"
    "      --help             display this help and exit\n"
    "      --version          output version information and exit\n"
    "\n"
    "NAME5.MTH beside NAME.MTH is korvel's output of it and is skipped unless\n"
    "--include-outputs is given. On a terminal, standard error shows the\n"
    "progress; a summary line ends the run there in any case.\n"
    "\n"
    "Exit status: 0 if every document was converted (or skipped), 1 if one was\n"
    "not, 2 on a usage error; after SIGINT or SIGTERM the runs under way finish\n"
    "and korvel-all ends by that signal (130, 143).\n";

int usage_error(const std::string& message) {
    write_all(2, "korvel-all: " + message + "\nTry 'korvel-all --help' for more information.\n");
    return kUsageStatus;
}

// Standard input, output and error open (on /dev/null when closed), so that
// no pipe of a run takes their numbers.
void keep_standard_descriptors() {
    // Going up from 0 matters: open gives the lowest free number, so with 0 open and 1 closed it
    // returns 1 itself and no dup2 is needed.
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD fails on a closed descriptor and changes nothing on an open one.
        if (::fcntl(fd, F_GETFD) >= 0) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// The whole of a file of names ("-": standard input); false with errno set.
bool read_whole(const std::string& path, std::string& out) {
    const bool is_stdin = path == "-";
    const int fd = is_stdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // close may change errno, and the caller prints the reason for the failed read from
            // it.
            const int saved = errno;
            if (!is_stdin) ::close(fd);
            errno = saved;
            // A read of 0 bytes is the end of the file and a success, even when the file was
            // empty.
            return got == 0;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before anything is opened, or a list file or a pipe could get a number from 0 to
    // 2.
    keep_standard_descriptors();
    const BatchOptions options = parse_batch_options(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
        case Action::usage_error: return usage_error(options.error);
        // A text that could not be written gives status 1.
        case Action::help: return write_all(1, kHelp) ? 0 : 1;
        case Action::version: return write_all(1, "korvel-all (korvel) " KORVEL_VERSION "\n") ? 0 : 1;
        case Action::run: break;
    }

    std::vector<std::string> names;
    // A list's names go in at the place of its option: a, --files-from=L, b gives a, then the
    // names in L, then b.
    for (const Source& source : options.sources) {
        if (!source.is_list) {
            names.push_back(source.text);
            continue;
        }
        std::string list;
        // An unreadable list ends the program before any document is converted, even if good names
        // were given before it.
        if (!read_whole(source.text, list)) {
            write_all(2, "korvel-all: " + source.text + ": " + std::strerror(errno) + "\n");
            return kUsageStatus;
        }
        for (std::string& name : split_names(list, options.null_ended)) names.push_back(std::move(name));
    }

    const std::string korvel = find_korvel();
    if (korvel.empty()) {
        write_all(2, "korvel-all: korvel not found\n");
        return kUsageStatus;
    }

    // Comes after the lists are read, so Ctrl-C still ends a wait on standard input by its default
    // action. From here on a signal stays pending until the batch first waits in ppoll.
    catch_interrupts();
    const std::vector<Document> documents = collect_documents(names, options.include_outputs);
    const BatchOutcome outcome = run_batch(documents, BatchSettings{korvel, options.jobs, ::isatty(2) == 1});
    // Written before end_by_signal, which does not return.
    write_all(2, summary_text(outcome.counts) + "\n");
    if (outcome.interrupted_by != 0) end_by_signal(outcome.interrupted_by);
    // Skipped documents leave the status at 0. Documents not started come only with an
    // interruption, which has already ended the process above.
    return outcome.counts.failed == 0 ? 0 : 1;
}
