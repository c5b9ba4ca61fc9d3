#pragma once
// The names of a --files-from list: each ended by a line end (LF), or by NUL
// with -0. A last name without its end counts as well; empty names are
// passed over.

#include <string>
#include <string_view>
#include <vector>

namespace korvel::batch {

std::vector<std::string> split_names(std::string_view list, bool null_ended);

}  // namespace korvel::batch
