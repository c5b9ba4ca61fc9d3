#pragma once
// The two console sides, decided once at start for the whole run.

namespace korvel::console {

struct ConsoleSides {
    bool stdin_console = false;
    bool stdout_console = false;
};

// Asks the system about standard output, then standard input.
void decide_console_sides();
const ConsoleSides& console_sides();
// Neither side redirected.
bool both_sides_console();

}  // namespace korvel::console
