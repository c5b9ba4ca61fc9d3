#pragma once
// The command line of korvel-all: its options and the documents, directories
// and lists of names it is given, in their order.

#include <string>
#include <vector>

namespace korvel::batch {

inline constexpr int kMostJobs = 1024;

// One place documents come from: a name on the command line (a document or
// a directory), or a file of names (--files-from; "-" is standard input).
struct Source {
    bool is_list = false;
    std::string text;
};

enum class Action { run, help, version, usage_error };

struct BatchOptions {
    Action action = Action::run;
    int jobs = 1;
    bool null_ended = false;       // -0: the names of a list end in NUL
    bool include_outputs = false;  // convert korvel's own outputs as well
    std::vector<Source> sources;
    std::string error;             // the usage error, for Action::usage_error
};

// Reads the arguments after the program's name. Options may stand anywhere
// before "--"; everything after it is a name.
BatchOptions parse_batch_options(const std::vector<std::string>& args);

// A count of jobs: decimal digits only, 1 to kMostJobs; 0 otherwise.
int parse_jobs(const std::string& text);

}  // namespace korvel::batch
