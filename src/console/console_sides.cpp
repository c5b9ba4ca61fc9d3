/*
 * Holds the answers to whether standard input and output are consoles; until decide_console_sides
 * runs, both read false, as if redirected.
 */
#include "console/console_sides.hpp"

#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::console {
namespace {
ConsoleSides g_sides;
}

void decide_console_sides() {
    g_sides.stdout_console = platform::streams().is_console(platform::kStdout);
    g_sides.stdin_console = platform::streams().is_console(platform::kStdin);
}

const ConsoleSides& console_sides() { return g_sides; }

bool both_sides_console() { return g_sides.stdin_console && g_sides.stdout_console; }

}  // namespace korvel::console
