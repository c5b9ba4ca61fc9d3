/*
 * Turns the argument list into a BatchOptions in one pass from left to right. An argument is a
 * name, a long option or a cluster of short ones, and an option's value may use up the argument
 * after it. The first error ends the pass and replaces what was read so far, while help and
 * version are only noted and decided after the last argument.
 */
#include "batch/batch_options.hpp"

#include <string_view>

namespace korvel::batch {
namespace {

// Starts from fresh options, so no sources or job count read before the error reach the caller.
BatchOptions usage_error(std::string message) {
    BatchOptions options;
    options.action = Action::usage_error;
    options.error = std::move(message);
    return options;
}

bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

}  // namespace

int parse_jobs(const std::string& text) {
    // Four digits at most keep the sum at 9999 or less, so it cannot overflow an int. Leading
    // zeros count as digits: 0008 gives 8, but 00008 is refused.
    if (text.empty() || text.size() > 4) return 0;
    int jobs = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        jobs = jobs * 10 + (c - '0');
    }
    return jobs >= 1 && jobs <= kMostJobs ? jobs : 0;
}

BatchOptions parse_batch_options(const std::vector<std::string>& args) {
    BatchOptions options;
    bool options_ended = false;
    bool wants_help = false;
    bool wants_version = false;
    auto set_jobs = [&](const std::string& text) {
        options.jobs = parse_jobs(text);
        return options.jobs != 0;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone - is too short for an option and is taken as a name.
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            options.sources.push_back(Source{false, arg});
            continue;
        }
        if (arg == "--") {
            options_ended = true;
        } else if (starts_with(arg, "--")) {
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            const bool has_value = equals != std::string::npos;
            const std::string value = has_value ? arg.substr(equals + 1) : std::string();
            auto takes_value = [&](std::string& out) {
                // An empty value after = counts as given: --jobs= does not take the next argument,
                // and its empty text is refused by parse_jobs.
                if (has_value) {
                    out = value;
                    return true;
                }
                if (i + 1 >= args.size()) return false;
                // Moves the outer loop's index on, so the value is not read again as an argument;
                // even -- is taken as a value here.
                out = args[++i];
                return true;
            };
            if (name == "--help" && !has_value) {
                wants_help = true;
            } else if (name == "--version" && !has_value) {
                wants_version = true;
            } else if (name == "--include-outputs" && !has_value) {
                options.include_outputs = true;
            } else if (name == "--null" && !has_value) {
                options.null_ended = true;
            } else if (name == "--jobs") {
                std::string text;
                if (!takes_value(text)) return usage_error("option '--jobs' needs a number");
                if (!set_jobs(text)) return usage_error("invalid number of jobs '" + text + "' (1 to 1024)");
            } else if (name == "--files-from") {
                std::string file;
                if (!takes_value(file)) return usage_error("option '--files-from' needs a file");
                if (file.empty()) return usage_error("option '--files-from' needs a file");
                options.sources.push_back(Source{true, file});
            } else {
                return usage_error("unrecognized option '" + arg + "'");
            }
        } else {
            // A cluster of short options: -0, -j N (or -jN).
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const char letter = arg[k];
                if (letter == '0') {
                    options.null_ended = true;
                } else if (letter == 'j') {
                    // The rest of the cluster is the number: -0j8 sets null_ended and then 8 jobs,
                    // while -j0 asks for 0 jobs and is refused.
                    std::string text = arg.substr(k + 1);
                    if (text.empty()) {
                        if (i + 1 >= args.size()) return usage_error("option '-j' needs a number");
                        text = args[++i];
                    }
                    if (!set_jobs(text)) return usage_error("invalid number of jobs '" + text + "' (1 to 1024)");
                    break;
                } else {
                    return usage_error(std::string("invalid option -- '") + letter + "'");
                }
            }
        }
    }
    // Help wins over version, and either is accepted without a document.
    if (wants_help) {
        options.action = Action::help;
    } else if (wants_version) {
        options.action = Action::version;
    } else if (options.sources.empty()) {
        return usage_error("no document given");
    }
    return options;
}

}  // namespace korvel::batch
