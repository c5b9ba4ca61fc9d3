#pragma once
// What puts the terminal back at the end of the run, from whatever state the
// screen is in: the function-key line gone, the cursor on a fresh row after
// the last output, the whole screen as scroll region again with the cursor
// kept where it stands, and the terminal's own cursor shape.

#include <string>

#include "console/screen_state.hpp"

namespace korvel::console {

void closing_text(const ScreenState& s, std::string& out);

}  // namespace korvel::console
