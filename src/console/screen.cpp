// The console screen on the terminal. Each operation builds its whole effect
// in one buffer and sends it in one write; after it, the terminal is told
// what would put it back should the run end right then.
#include "console/screen.hpp"

#include <string>

#include "console/answer_view.hpp"
#include "console/function_line.hpp"
#include "console/screen_closing.hpp"
#include "console/screen_state.hpp"
#include "platform/platform.hpp"
#include "platform/terminal.hpp"

namespace korvel::console {
namespace {

struct Screen {
    bool open = false;  // a terminal shows it
    ScreenState state;
};

Screen g_screen;

void send(const std::string& out) {
    if (!g_screen.open) return;
    platform::Terminal& terminal = platform::terminal();
    terminal.write_screen(out);
    std::string closing;
    closing_text(g_screen.state, closing);
    terminal.set_restore_bytes(closing);
}

}  // namespace

void screen_start(bool stdout_console, bool) {
    g_screen = Screen{};
    platform::Terminal& terminal = platform::terminal();
    g_screen.open = terminal.open_screen(stdout_console);
    if (!g_screen.open) return;
    const platform::TerminalSize size = terminal.size();
    const platform::CursorPlace cursor = terminal.cursor_place();
    g_screen.state.model = make_screen_model(size.rows, size.columns, cursor.row, cursor.column);
    std::string out;
    model_start(g_screen.state.model, out);
    send(out);
}

void screen_stop() {
    if (!g_screen.open) return;
    std::string closing;
    closing_text(g_screen.state, closing);
    platform::Terminal& terminal = platform::terminal();
    terminal.set_restore_bytes(closing);
    terminal.restore();
    g_screen = Screen{};
}

void screen_text(std::string_view bytes) {
    std::string out;
    model_text(g_screen.state.model, bytes, out);
    send(out);
}

void screen_line_end() {
    std::string out;
    model_line_end(g_screen.state.model, out);
    send(out);
}

int screen_column() { return g_screen.state.model.column; }

int screen_width() { return g_screen.state.model.columns; }

void screen_direct(std::string_view bytes) {
    std::string out;
    model_direct(g_screen.state.model, bytes, out);
    send(out);
}

void screen_answer_begin() {
    std::string out;
    answer_begin(g_screen.state, out);
    send(out);
}

void screen_answer_show(const AnswerLine& line) {
    std::string out;
    answer_show(g_screen.state, line, out);
    send(out);
}

void screen_answer_finish(const AnswerLine& line) {
    std::string out;
    answer_finish(g_screen.state, line, out);
    send(out);
}

void screen_function_line(bool shown) {
    std::string out;
    function_line_draw(g_screen.state, shown, out);
    send(out);
}

bool screen_function_line_shown() { return g_screen.state.function_line; }

}  // namespace korvel::console
