#pragma once
#include <string_view>

namespace korvel::errors {

// The text of a run-time error; "Unprintable error" for a number without a row.
std::string_view error_text(int number);

}  // namespace korvel::errors
