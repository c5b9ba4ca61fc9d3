#pragma once
// The function-key line on the bottom row: the numbers 1 to 10 spread across
// the row, each followed by its text (no key has one) in reverse video.

#include <string>

#include "console/screen_state.hpp"

namespace korvel::console {

inline constexpr int kFunctionKeys = 10;

// Shows or hides the line; the cursor goes back where it was.
void function_line_draw(ScreenState& s, bool shown, std::string& out);

}  // namespace korvel::console
