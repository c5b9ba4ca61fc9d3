#pragma once
// Running the built korvel binary on a pseudo-terminal whose other end is
// libvterm, a terminal emulator that is not tmux: the bytes korvel sends are
// fed to it, and what it answers (the cursor position report) goes back as
// typed. Keys go in as the bytes an xterm sends for them (the same names as
// TerminalRun's), the screen comes back from the emulator's cells. korvel
// runs through a small shell line that writes the mark "$ " after it, as a
// shell prompt would. Without libvterm (libvterm-dev) at build time a
// VtermRun throws at once; vterm_available() says so first.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/tmux_terminal.hpp"

namespace korvel::testing {

bool vterm_available();

struct VtermRunOptions {
    std::vector<std::string> args;
    std::string stdin_file;  // a file of the run directory for standard input; empty: the terminal
    std::string before;      // shell commands run just before korvel
    std::string term = "xterm";  // TERM; "" leaves it empty
    int rows = 25;
    int columns = 80;
};

class VtermRun {
public:
    VtermRun(const std::string& dir, VtermRunOptions options);
    ~VtermRun();
    VtermRun(const VtermRun&) = delete;
    VtermRun& operator=(const VtermRun&) = delete;

    bool wait_for_keyboard();  // korvel has asked where the cursor is
    void keys(const std::vector<std::string>& names);
    void type(const std::string& text);

    std::vector<std::string> rows();  // 1-based as TerminalRun's; trailing blanks removed
    std::string row(int number);
    CursorAt cursor();
    void resize(int rows, int columns);

    bool wait_until(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(30));
    bool wait_for_row(int number, const std::string& text, std::optional<CursorAt> cursor = std::nullopt);
    bool wait_for_text(const std::string& text);
    std::optional<int> wait_for_exit(std::chrono::seconds limit = std::chrono::seconds(30));

    std::string sent();  // every byte korvel has sent so far
    std::string describe();

    int korvel_pid();       // korvel's process id, once it runs
    std::string pane_tty();  // the terminal's device, as korvel has it

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace korvel::testing
