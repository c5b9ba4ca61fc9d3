/*
 * Drives korvel in a private tmux server and reads back what it shows, sends and leaves behind.
 * The constructor writes a shell script into the helper directory, starts it in a detached pane
 * and releases it once the pane's output is being recorded. Object and script then talk through
 * files in that directory: the script leaves modes, process id and exit status there, and resume()
 * creates the one a stopped run waits for. Screen, cursor and keys go through tmux commands run as
 * child processes, and the waits poll such readings against a deadline.
 */
#include "support/tmux_terminal.hpp"

#include "support/pty_relay.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace korvel::testing {
namespace {

constexpr auto kPollEvery = std::chrono::milliseconds(20);
// Longer than kPollEvery, so that about twelve looks at the exit status (250 / 20) fit between two
// presses.
constexpr auto kPressEvery = std::chrono::milliseconds(250);

std::string quoted(const std::string& text) { return shell_quoted(text); }

// Runs a command with its standard output captured.
std::string run_captured(const std::vector<std::string>& argv) {
    // The command's exit status is collected but not reported: a program that can't be started
    // ends with 127 in the child and looks to the caller like one that printed nothing. Only a
    // failed pipe or fork throws.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(pipe_fds[1], 1);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the argument list by this null pointer.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    std::string out;
    char buffer[4096];
    // Reads to the end before waiting for the child: a child with more output than the pipe holds
    // would block in its write, and waitpid would then not return. The end comes only because the
    // parent has closed its own copy of the write end. A read interrupted by a signal is tried
    // again.
    for (;;) {
        const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (got > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return out;
}

std::vector<std::string> split_rows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    // Empty rows in the middle are kept and the last newline adds none: "a\n\nb\n" gives three
    // rows, so an index still matches its place on the screen.
    std::string line;
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
}

std::string trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string trim_line(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Whether `program` is an executable file in a directory of PATH, as execvp
// would find it.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    // An unset PATH is searched as an empty one, which has no entries, so the answer is false.
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry, as between the colons of "/bin::/usr/bin", means the current directory.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string unique_socket() {
    // The process id keeps test programs running at the same time apart, the counter the runs
    // within one program; it is atomic, so runs started from several threads get different names
    // too.
    static std::atomic<int> counter{0};
    return "korvel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

TerminalRun::TerminalRun(const std::string& dir, TerminalRunOptions options) : socket_(unique_socket()) {
    // Without tmux every wait below would run into its deadline.
    if (!on_path("tmux")) throw std::runtime_error("tmux not found on PATH: the terminal tests run korvel in tmux");
    // Each argument is quoted by itself, so blanks and shell characters reach korvel unchanged.
    // The redirection files may be relative names, since the script changes to the run directory
    // first.
    std::string command = quoted(korvel_binary());
    for (const std::string& a : options.args) command.append(1, ' ').append(quoted(a));
    if (!options.stdin_file.empty()) command += " < " + quoted(options.stdin_file);
    if (!options.stdout_file.empty()) command += " > " + quoted(options.stdout_file);

    // The inner shell writes its own process id and then becomes korvel through exec, which keeps
    // the id; that is why korvel_pid() can read it from the file. Without exec the file would name
    // the shell.
    std::string korvel_line = "sh -c " + quoted("echo $$ > " + quoted(helper("pid")) + "; exec " + command);
    if (options.relay_delay_ms > 0) {
        // Behind the link the terminal is another one: its modes before and
        // after, and whatever is left to read on it after korvel (a second
        // of quiet ends the reading), are kept too.
        const std::string inner = "stty -g > " + quoted(helper("inner.before")) + "; " + korvel_line +
                                  "; st=$?; stty -g > " + quoted(helper("inner.after")) +
                                  "; stty -icanon min 0 time 10; cat > " + quoted(helper("input.part")) + "; mv " +
                                  quoted(helper("input.part")) + " " + quoted(helper("inner.input")) +
                                  "; exit $st";
        // The whole inner line is quoted once more, as it passes through one more shell; each
        // shell takes off one layer of quotes.
        korvel_line = pty_relay_command(options.relay_delay_ms, "sh -c " + quoted(inner));
    }
    korvel_line += "\n";

    // The script stops at "wait-for go" until the constructor has finished its setup. With job
    // control, a status of 148 to 150 means a stopped job: 128 + 20 is SIGTSTP on Linux, and 21
    // and 22 are the stops for terminal input and output from the background. The exit status is
    // written under another name and then renamed, so that has_exited() can't see the file before
    // its number is in it. The closing sleep keeps the pane, and with it the last screen, readable
    // after korvel has ended.
    const std::string script =
        "cd " + quoted(dir) + " || exit 1\n" +
        "stty -g > " + quoted(helper("stty.before")) + "\n" +
        "tmux -L " + quoted(socket_) + " wait-for go\n" +
        options.before + "\n" +
        // korvel's standard error, and the shell's own word on a run ended
        // by a signal, stay off the screen.
        "exec 2> " + quoted(helper("stderr")) + "\n" +
        (options.job_control ? "set -m\n" : "") + korvel_line +
        "status=$?\n" +
        (options.job_control
             ? "case $status in 148|149|150) " + options.while_stopped + "\ntouch " + quoted(helper("stopped")) +
                   "; while [ ! -e " + quoted(helper("resume")) + " ]; do sleep 0.02; done; " +
                   (options.resume_in_background
                        ? "bg >/dev/null; touch " + quoted(helper("resumed")) + "; wait %1; status=$?"
                        : "fg >/dev/null; status=$?; touch " + quoted(helper("resumed"))) +
                   ";; esac\n"
             : std::string()) +
        "stty -g > " + quoted(helper("stty.after")) + "\n" +
        "echo $status > " + quoted(helper("status.part")) + "\n" +
        "mv " + quoted(helper("status.part")) + " " + quoted(helper("status")) + "\n" +
        options.after + "\n" +
        "exec sleep 100000\n";
    write_file(helper("run.sh"), script);

    // The empty configuration file keeps the user's own tmux settings out of the run. The session
    // is detached, so its size comes from the options and not from a terminal.
    tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(options.columns), "-y",
          std::to_string(options.rows), "sh " + quoted(helper("run.sh"))});
    // A status line would take a row of the screen.
    tmux({"set-option", "-g", "status", "off"});
    // The server has just one pane at this point, so the question needs no target; all later
    // commands name the pane by this id.
    target_ = trim_line(tmux({"display-message", "-p", "#{pane_id}"}));
    socket_path_ = trim_line(tmux({"display-message", "-p", "#{socket_path}"}));
    // The recording has to be attached before the signal below, or korvel's first bytes would be
    // missing from sent(). tmux remembers a signal that comes before the script waits for it, so
    // either side may be first.
    tmux({"pipe-pane", "-O", "-t", target_, "cat > " + quoted(helper("sent"))});
    tmux({"wait-for", "-S", "go"});
}

TerminalRun::~TerminalRun() {
    // Ending the server also ends the script and what runs in the pane. The helper directory is a
    // member and is removed after this body, when the server has been told to end.
    tmux({"kill-server"});
    if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
}

std::string TerminalRun::tmux(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"tmux", "-L", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_captured(argv);
}

void TerminalRun::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", target_};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

// With -l tmux takes the text literally: "Home" is typed as four letters and not pressed as a key.
void TerminalRun::type(const std::string& text) { tmux({"send-keys", "-t", target_, "-l", text}); }

std::vector<std::string> TerminalRun::rows() {
    std::vector<std::string> rows = split_rows(tmux({"capture-pane", "-p", "-t", target_}));
    for (std::string& r : rows) r = trim_right(r);
    return rows;
}

std::string TerminalRun::row(int number) {
    const std::vector<std::string> all = rows();
    // A number outside the screen gives an empty string, so callers need no range check.
    return number >= 1 && number <= static_cast<int>(all.size()) ? all[static_cast<std::size_t>(number - 1)] : "";
}

std::string TerminalRun::rows_with_attributes() { return tmux({"capture-pane", "-p", "-e", "-t", target_}); }

CursorAt TerminalRun::cursor() {
    std::istringstream in(tmux({"display-message", "-p", "-t", target_, "#{cursor_x} #{cursor_y}"}));
    CursorAt at;
    in >> at.column >> at.row;
    // tmux counts from 0 and CursorAt from 1: "0 24" becomes column 1, row 25.
    ++at.column;
    ++at.row;
    return at;
}

bool TerminalRun::wait_until(const std::function<bool()>& ready, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is tested before the clock, so it is looked at once even with a limit of
        // zero, and once more after the last sleep.
        if (ready()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(kPollEvery);
    }
}

bool TerminalRun::wait_for_row(int number, const std::string& text, std::optional<CursorAt> at) {
    return wait_until([&] { return row(number) == text && (!at || cursor() == *at); });
}

bool TerminalRun::wait_for_screen(const std::vector<std::string>& expected, std::optional<CursorAt> at) {
    return wait_until([&] {
        const std::vector<std::string> all = rows();
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Rows past the expected ones must be empty: with 3 expected rows on a screen of 25,
            // rows 4 to 25 are compared with "".
            const std::string want = i < expected.size() ? expected[i] : "";
            if (all[i] != want) return false;
        }
        return !at || cursor() == *at;
    });
}

bool TerminalRun::wait_for_text(const std::string& text, std::chrono::seconds limit) {
    return wait_until(
        [&] {
            for (const std::string& r : rows()) {
                if (r.find(text) != std::string::npos) return true;
            }
            return false;
        },
        limit);
}

bool TerminalRun::wait_for_keyboard() {
    // Searches everything sent since the start, so it stays true once korvel has asked a first
    // time; it can't tell a later request from the first.
    return wait_until([&] { return sent().find("\x1b[6n") != std::string::npos; });
}

bool TerminalRun::has_exited() { return file_exists(helper("status")); }

std::optional<int> TerminalRun::wait_for_exit(std::chrono::seconds limit) {
    if (!wait_until([&] { return has_exited(); }, limit)) return std::nullopt;
    return std::atoi(read_file(helper("status")).c_str());
}

std::optional<int> TerminalRun::press_until_exit(const std::string& key) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        keys({key});
        const auto next = std::chrono::steady_clock::now() + kPressEvery;
        while (std::chrono::steady_clock::now() < next) {
            // The status file is there already, so wait_for_exit() returns at its first look.
            if (has_exited()) return wait_for_exit();
            std::this_thread::sleep_for(kPollEvery);
        }
    }
    return std::nullopt;
}

std::string TerminalRun::sent() { return read_file(helper("sent")); }

int TerminalRun::bells() {
    int count = 0;
    for (char c : sent()) count += c == '\a' ? 1 : 0;
    return count;
}

std::string TerminalRun::last_cursor_shape() {
    const std::string all = sent();
    // Finds the end of the sequence first and then the nearest ESC [ before it. For "ab", ESC [ 5
    // SP q the end is found at 5 and the start at 2, and 5 + 2 - 2 = 5 characters are returned.
    const std::size_t end = all.rfind(" q");
    if (end == std::string::npos) return "";
    const std::size_t start = all.rfind("\x1b[", end);
    return start == std::string::npos ? "" : all.substr(start, end + 2 - start);
}

std::string TerminalRun::stty_before() { return read_file(helper("stty.before")); }
std::string TerminalRun::stty_after() { return read_file(helper("stty.after")); }

int TerminalRun::korvel_pid() {
    // The shell creates the file before echo fills it, so the wait is for content and not for the
    // file. If none comes by the deadline, the result is 0.
    wait_until([&] { return !read_file(helper("pid")).empty(); });
    return std::atoi(read_file(helper("pid")).c_str());
}

std::string TerminalRun::pane_tty() { return trim_line(tmux({"display-message", "-p", "-t", target_, "#{pane_tty}"})); }

// stty reports on the terminal that is its standard input, so the pane's device is opened there
// from outside the pane.
std::string TerminalRun::stty_now() { return run_captured({"sh", "-c", "stty -g < " + quoted(pane_tty())}); }

void TerminalRun::resize(int rows, int columns) {
    tmux({"resize-window", "-t", target_, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TerminalRun::behind_relay(const std::string& what) {
    wait_until([&] { return file_exists(helper("inner." + what)); });
    return read_file(helper("inner." + what));
}

bool TerminalRun::stopped() { return file_exists(helper("stopped")); }

// Only the file's existence counts: the script looks for it every 0.02 seconds and then runs fg or
// bg.
void TerminalRun::resume() { write_file(helper("resume"), ""); }

bool TerminalRun::resumed() { return file_exists(helper("resumed")); }

std::string TerminalRun::describe() {
    std::string out = "screen:\n";
    int number = 1;
    for (const std::string& r : rows()) out += std::to_string(number++) + "|" + r + "\n";
    const CursorAt at = cursor();
    out += "cursor: row " + std::to_string(at.row) + ", column " + std::to_string(at.column) + "\n";
    out += "standard error:\n" + read_file(helper("stderr"));
    return out;
}

const std::string kScrollAfter =
    "i=0; while [ $i -lt 30 ]; do echo after$i; i=$((i+1)); done; printf '$ '";

TerminalRunOptions refusal_run(const std::string& after) {
    TerminalRunOptions options;
    options.args = {"ABCDEFGH"};
    options.after = after;
    return options;
}

int open_fifo_when_read(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // Opening a FIFO for writing without blocking fails as long as nobody has it open for
        // reading, so success shows that the reader is there. The flag is cleared afterwards so
        // that later writes wait for room; the caller owns the descriptor.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, 0);
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the word is closed, a quote added
            // with a backslash and the word opened again: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part: of 10 bytes it may accept 6, and the next round offers the 4
        // from offset 6. Empty text succeeds without a write.
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace korvel::testing
