#pragma once
// Running the built korvel binary on a real pseudo-terminal: a private tmux
// server (its own socket name) with one pane that runs korvel through a small
// shell script. Keys go in with send-keys, the screen comes back with
// capture-pane, and every byte korvel sends to the terminal is recorded with
// pipe-pane (for the bell and the cursor shape, which the screen does not
// show). The script records `stty -g` before and after the run, korvel's
// process id and its exit status, and afterwards (by default) writes the
// mark "$ " where the terminal's cursor was left, as a shell prompt would.
// The server is killed at the end. Without tmux on PATH a TerminalRun
// throws at once ("tmux not found").

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/korvel_run.hpp"

namespace korvel::testing {

struct TerminalRunOptions {
    std::vector<std::string> args;
    std::string stdin_file;    // a file of the run directory for standard input; empty: the terminal
    std::string stdout_file;   // a file of the run directory for standard output; empty: the terminal
    std::string before;        // shell commands run on the terminal just before korvel
    std::string after = "printf '$ '";  // and right after it
    int rows = 25;
    int columns = 80;
    int relay_delay_ms = 0;    // > 0: korvel behind a slow link (support/pty_relay.hpp)
    bool job_control = false;  // the shell runs korvel as a job: after a stop it
                               // waits for resume(), then brings it back with fg
    std::string while_stopped;      // with job_control: shell commands run once korvel has stopped
    bool resume_in_background = false;  // with job_control: bg instead of fg, then the shell waits
};

struct CursorAt {
    int row = 0;     // 1-based
    int column = 0;  // 1-based
    bool operator==(const CursorAt&) const = default;
};

class TerminalRun {
public:
    // Starts korvel in `dir` at once.
    TerminalRun(const std::string& dir, TerminalRunOptions options);
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Waits until korvel has the keyboard: it has asked for the cursor
    // position, so keys typed from now on are no longer echoed by the
    // terminal.
    bool wait_for_keyboard();

    // Keys by tmux's names ("Home", "C-Left", "BSpace", ...), and literal text.
    void keys(const std::vector<std::string>& names);
    void type(const std::string& text);

    // The screen's rows (1-based: rows()[0] is row 1), trailing blanks removed.
    std::vector<std::string> rows();
    std::string row(int number);
    // The screen with its attributes as escape sequences (capture-pane -e).
    std::string rows_with_attributes();
    CursorAt cursor();

    // Polls until `ready` holds; false at the deadline.
    bool wait_until(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(30));
    // Waits for row `number` to read `text` and, when given, the cursor to be there.
    bool wait_for_row(int number, const std::string& text, std::optional<CursorAt> cursor = std::nullopt);
    // Waits for the screen to begin with these rows, the rest of them empty.
    bool wait_for_screen(const std::vector<std::string>& expected, std::optional<CursorAt> cursor = std::nullopt);
    // Waits for `text` to appear anywhere on the screen.
    bool wait_for_text(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30));

    // Waits for korvel to end; its exit status (128 + signal after a signal).
    std::optional<int> wait_for_exit(std::chrono::seconds limit = std::chrono::seconds(30));
    bool has_exited();
    // Sends `key` again and again until korvel ends (a key wait discards the
    // keys typed before and during its pause); the exit status.
    std::optional<int> press_until_exit(const std::string& key);

    // Every byte korvel has sent to the terminal so far.
    std::string sent();
    int bells();  // BEL bytes among them
    // The last cursor shape asked for among them (ESC [ n SP q), or "".
    std::string last_cursor_shape();

    std::string stty_before();
    std::string stty_after();
    int korvel_pid();

    // The pane's terminal device, and its modes as `stty -g` gives them now.
    std::string pane_tty();
    std::string stty_now();
    // The window's new size.
    void resize(int rows, int columns);
    // With a relay: "before" and "after" (the modes of the terminal behind
    // it) and "input" (what was left to read on it after korvel).
    std::string behind_relay(const std::string& what);
    // With job_control: the shell has seen korvel stop; bring it back (and,
    // with resume_in_background, the shell has gone on with it in the
    // background).
    bool stopped();
    void resume();
    bool resumed();

    // What the screen looks like now, for failure messages.
    std::string describe();

private:
    std::string tmux(const std::vector<std::string>& args);
    std::string helper(const std::string& name) const { return helpers_.file(name); }

    std::string socket_;
    std::string socket_path_;
    std::string target_;
    TempDir helpers_;
};

// Shell lines to run after korvel: enough lines to scroll the whole screen,
// then the mark "$ ". With the scroll region put back, the mark ends on the
// bottom row.
extern const std::string kScrollAfter;

// A run of korvel with a name too long (it stops at the refusal's prompt),
// then the shell line `after`.
TerminalRunOptions refusal_run(const std::string& after = "printf '$ '");

// Opens a FIFO for writing once korvel has opened it for reading; -1 after
// 30 seconds.
int open_fifo_when_read(const std::string& path);

// Writes all the bytes; false when a write fails.
bool write_all(int fd, const std::string& bytes);

// The text as one word of a shell line.
std::string shell_quoted(const std::string& text);

}  // namespace korvel::testing
