#pragma once
// One run of korvel for one document: started with posix_spawn in the
// document's directory (held open by a descriptor), its standard input a
// pipe that holds the one CR answering its prompt, its standard output and
// standard error one pipe that korvel-all reads. Each run has a process group
// of its own, so that the interrupt key of a terminal reaches korvel-all
// alone and the runs under way can finish.

#include <string>
#include <sys/types.h>

namespace korvel::batch {

// The korvel beside this program (its own executable's directory), else the
// first one on PATH, as an absolute path; empty when there is none.
std::string find_korvel();

struct Child {
    pid_t pid = -1;
    int output = -1;  // the read end of korvel's output
    int error = 0;    // errno when it could not be started
    bool directory_refused = false;  // the directory could not be made the current one
};

// Starts korvel with the one argument `name` in the directory open at
// `directory` (a descriptor).
Child start_korvel(const std::string& korvel, int directory, const std::string& name);

// Waits for the child to end: its exit status, 128 + n after signal n.
int wait_for_child(pid_t pid);

}  // namespace korvel::batch
