/*
 * Brings the state shared across a run back to its start by calling each owner's reset in turn;
 * screen and keyboard are stopped before the console sides are decided.
 */
#include "frame/run_state.hpp"

#include "console/console_output.hpp"
#include "console/console_sides.hpp"
#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "errors/call_site.hpp"
#include "files/channel_table.hpp"
#include "strings/string_store.hpp"

namespace korvel::frame {

void reset_run_state() {
    console::screen_stop();
    console::keyboard_stop();
    files::release_all_channels();
    strings::store_reset();
    console::reset_console_column();
    console::decide_console_sides();
    errors::reset_call_site();
}

}  // namespace korvel::frame
