#pragma once
// A slow link between a terminal and a program: the test program itself,
// started with KORVEL_PTY_RELAY_DELAY_MS set, runs the rest of its command
// line on a pseudo-terminal of its own and relays the bytes both ways,
// passing on what the outer terminal sends (keys, its replies) only after
// the delay, as a link of that latency would. The outer terminal is put in
// raw mode for the time of the relay and put back after; the window size
// is passed on. Its exit status is the program's.

#include <string>

namespace korvel::testing {

// The shell words that start `command` behind the relay.
std::string pty_relay_command(int delay_ms, const std::string& command);

}  // namespace korvel::testing
