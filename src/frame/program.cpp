#include "frame/program.hpp"

#include <new>
#include <string_view>

#include "console/console_sides.hpp"
#include "console/console_output.hpp"
#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "errors/error_numbers.hpp"
#include "frame/error_report.hpp"
#include "frame/key_wait.hpp"
#include "frame/run_state.hpp"
#include "errors/raise.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::frame {

using namespace errors;

namespace {

constexpr unsigned kFirstVersion = 200;      // older: end at once, silently
constexpr unsigned kRequiredVersion = 210;   // older: the version refusal
constexpr int kFailureStatus = 255;
constexpr int kBreakMark = -1;               // error state during the break ending
constexpr int kChannelCount = 255;

// What start-up changed on the host, put back on every way out; the
// destructor covers a way out that escapes the ending sequence itself.
class RunSession {
public:
    RunSession() {
        platform::streams().begin_run();
        const console::ConsoleSides& sides = console::console_sides();
        if (sides.stdin_console) console::keyboard_start();
        if (sides.stdout_console || sides.stdin_console) console::screen_start(sides.stdout_console, sides.stdin_console);
    }
    ~RunSession() { restore(); }
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    void restore() {
        if (restored_) return;
        restored_ = true;
        console::screen_stop();
        console::keyboard_stop();
        platform::streams().end_run();
    }

private:
    bool restored_ = false;
};

struct Ending {
    int error_state = 0;
    int exit_status = 0;
};

void report(Ending& ending, const RunError& error) {
    ending.error_state = error.number;
    ending.exit_status = kFailureStatus;
    write_error_report(error);
}

// The ending sequence shared by the three ends.
int finish(Ending ending, RunSession& session, EndOfRunClose close) {
    // A failure while the channels are closed gets a report of its own; the
    // close then goes on with the channels that remain (each failure has
    // released its channel, so there are at most as many as channels).
    for (int attempt = 0; attempt <= kChannelCount; ++attempt) {
        try {
            set_call_site(close.site);
            if (close.close != nullptr) close.close();
            break;
        } catch (const RunError& error) {
            report(ending, error);
        } catch (const std::bad_alloc&) {
            report(ending, RunError{errors::kOutOfMemory, current_call_site()});
        }
    }
    if (ending.error_state != 0 && console::both_sides_console()) key_wait();
    session.restore();
    return ending.exit_status;
}

}  // namespace

void end_program() { raise_end(); }

int run_program(void (*converter)(), EndOfRunClose close) {
    const unsigned version = platform::streams().version();
    if (version < kFirstVersion) return kFailureStatus;
    if (version < kRequiredVersion) {
        constexpr std::string_view kRefusal = "\r\nrun-time error R6004\r\n- DOS 2.10 or later required";
        platform::streams().write(platform::kStdout, kRefusal.data(), kRefusal.size());
        return kFailureStatus;
    }

    reset_run_state();
    RunSession session;
    Ending ending;
    try {
        converter();
    } catch (const RunError& error) {
        report(ending, error);
    } catch (const ProgramEnd& end) {
        if (end.is_break) {
            ending.error_state = kBreakMark;
            console::write_direct("*Break*");
        }
    } catch (const std::bad_alloc&) {
        report(ending, RunError{errors::kOutOfMemory, current_call_site()});
    }
    return finish(ending, session, close);
}

}  // namespace korvel::frame
