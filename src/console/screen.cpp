// The console screen on the terminal. Each operation builds its whole effect
// in one buffer and sends it in one write; after it, the terminal is told
// what would put it back should the run end right then. Before each one,
// what happened to the terminal from outside is taken up: after a stop it is
// drawn again, after a resize laid out anew for its size.
#include "console/screen.hpp"

#include <string>

#include "console/answer_view.hpp"
#include "console/function_line.hpp"
#include "console/plain_screen.hpp"
#include "console/screen_closing.hpp"
#include "console/screen_state.hpp"
#include "console/terminal_codes.hpp"
#include "platform/platform.hpp"
#include "platform/terminal.hpp"

namespace korvel::console {
namespace {

struct Screen {
    bool open = false;  // a terminal shows it
    ScreenState state;
    std::string row_text;  // shown on the cursor's row since the last line end
    std::string prompt;    // what stood before the answer line on its row
    AnswerLine line;       // the answer line as last shown
};

Screen g_screen;

void closing(std::string& out) {
    if (g_screen.state.plain) {
        plain_closing(g_screen.state, out);
    } else {
        closing_text(g_screen.state, out);
    }
}

void send(const std::string& out) {
    if (!g_screen.open) return;
    platform::Terminal& terminal = platform::terminal();
    terminal.write_screen(out);
    std::string restore;
    closing(restore);
    terminal.set_restore_bytes(restore);
}

void note_text(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\r' || c == '\n' || c == 12 || c == 11) {
            g_screen.row_text.clear();
        } else {
            g_screen.row_text += c;
        }
    }
}

// The whole screen state sent again: the window, the function-key line, the
// answer line with its prompt, the cursor and its shape.
void draw_again(int prompt_row, std::string& out) {
    ScreenState& s = g_screen.state;
    model_start(s.model, out);
    if (s.function_line) function_line_draw(s, true, out);
    if (s.answer.active) {
        answer_relayout(s, prompt_row, g_screen.prompt, g_screen.line, out);
    } else if (s.shape != CursorShape::terminal_default) {
        code_cursor_shape(out, s.shape == CursorShape::insert);
    }
}

void take_up_changes(std::string& out) {
    if (!g_screen.open || g_screen.state.plain) return;
    platform::Terminal& terminal = platform::terminal();
    const platform::TerminalChanges changes = terminal.changes();
    if (!changes.continued && !changes.resized) return;
    ScreenState& s = g_screen.state;
    const int prompt_row = s.answer.active ? answer_prompt_row(s, static_cast<int>(g_screen.prompt.size())) : 0;
    if (changes.resized) {
        const platform::TerminalSize size = terminal.size();
        const ScreenModel resized = make_screen_model(size.rows, size.columns, s.model.row, s.model.column);
        s.model.rows = resized.rows;
        s.model.columns = resized.columns;
        s.model.row = std::min(s.model.row, window_bottom(s.model));
        if (s.model.column > s.model.columns + 1) s.model.column = s.model.columns + 1;
        out += "\x1b[r";
        code_move(out, s.model.rows, 1);
        code_erase_row(out);
    }
    draw_again(prompt_row, out);
}

}  // namespace

void screen_start(bool stdout_console, bool) {
    g_screen = Screen{};
    platform::Terminal& terminal = platform::terminal();
    g_screen.open = terminal.open_screen(stdout_console);
    if (!g_screen.open) return;
    const platform::TerminalSize size = terminal.size();
    g_screen.state.plain = !terminal.addresses_cursor();
    if (g_screen.state.plain) {
        // Nothing is asked: the cursor is taken to stand at column 1.
        g_screen.state.model = make_screen_model(size.rows, size.columns, 0, 0);
        return;
    }
    const platform::CursorPlace cursor = terminal.cursor_place();
    g_screen.state.model = make_screen_model(size.rows, size.columns, cursor.row, cursor.column);
    std::string out;
    model_start(g_screen.state.model, out);
    send(out);
}

void screen_stop() {
    if (!g_screen.open) return;
    std::string restore;
    take_up_changes(restore);
    platform::Terminal& terminal = platform::terminal();
    if (!restore.empty()) terminal.write_screen(restore);
    restore.clear();
    closing(restore);
    terminal.set_restore_bytes(restore);
    terminal.restore();
    g_screen = Screen{};
}

void screen_follow_terminal() {
    std::string out;
    take_up_changes(out);
    if (!out.empty()) send(out);
}

void screen_text(std::string_view bytes) {
    std::string out;
    take_up_changes(out);
    screen_leave_answer(out);
    if (g_screen.state.plain) {
        plain_text(g_screen.state.model, bytes, out);
    } else {
        model_text(g_screen.state.model, bytes, out);
    }
    note_text(bytes);
    send(out);
}

void screen_line_end() {
    std::string out;
    take_up_changes(out);
    screen_leave_answer(out);
    if (g_screen.state.plain) {
        plain_line_end(g_screen.state.model, out);
    } else {
        model_line_end(g_screen.state.model, out);
    }
    g_screen.row_text.clear();
    send(out);
}

int screen_column() { return g_screen.state.model.column; }

int screen_width() { return g_screen.state.model.columns; }

void screen_direct(std::string_view bytes) {
    std::string out;
    take_up_changes(out);
    // The bell leaves the answer line as it is; anything else ends it.
    if (bytes.find_first_not_of('\a') != std::string_view::npos) screen_leave_answer(out);
    if (g_screen.state.plain) {
        plain_direct(g_screen.state.model, bytes, out);
    } else {
        model_direct(g_screen.state.model, bytes, out);
    }
    note_text(bytes);
    send(out);
}

void screen_answer_begin() {
    std::string out;
    take_up_changes(out);
    g_screen.prompt = g_screen.row_text;
    g_screen.line = AnswerLine{};
    if (g_screen.state.plain) {
        plain_answer_begin(g_screen.state, out);
    } else {
        answer_begin(g_screen.state, out);
    }
    send(out);
}

void screen_answer_show(const AnswerLine& line) {
    std::string out;
    take_up_changes(out);
    if (g_screen.state.plain) {
        plain_answer_show(g_screen.state, g_screen.prompt, g_screen.line, line, out);
    } else {
        answer_show(g_screen.state, line, out);
    }
    g_screen.line = line;
    send(out);
}

void screen_answer_finish(const AnswerLine& line) {
    std::string out;
    take_up_changes(out);
    if (g_screen.state.plain) {
        plain_answer_finish(g_screen.state, g_screen.prompt, g_screen.line, line, out);
    } else {
        answer_finish(g_screen.state, line, out);
    }
    g_screen.line = line;
    g_screen.row_text.clear();
    send(out);
}

void screen_leave_answer(std::string& out) {
    if (!g_screen.state.answer.active) return;
    if (g_screen.state.plain) {
        plain_answer_finish(g_screen.state, g_screen.prompt, g_screen.line, g_screen.line, out);
    } else {
        answer_finish(g_screen.state, g_screen.line, out);
    }
    g_screen.row_text.clear();
}

void screen_function_line(bool shown) {
    std::string out;
    take_up_changes(out);
    if (g_screen.state.plain) {
        g_screen.state.function_line = shown;
        return;
    }
    function_line_draw(g_screen.state, shown, out);
    send(out);
}

bool screen_function_line_shown() { return g_screen.state.function_line; }

}  // namespace korvel::console
