#pragma once
// What the tests of korvel-all share: the processes left in a directory.

#include <string>

namespace korvel::testing {

// The processes whose current directory lies in `dir` (or below it).
int processes_in(const std::string& dir);

}  // namespace korvel::testing
