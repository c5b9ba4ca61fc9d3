// The console screen on the terminal. Each operation builds its whole effect
// in one buffer and sends it in one write; after it, the terminal is told
// what would put it back should the run end right then. Before each one,
// what happened to the terminal from outside is taken up: after a stop it is
// drawn again, after a resize laid out anew for its size.
//
// How the screen is drawn is chosen once, at start: with the cursor
// addressed, or plain for a terminal that cannot address it.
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

// The drawing of one kind of screen. `before` is the answer line as last
// shown.
struct Renderer {
    void (*text)(ScreenModel& m, std::string_view bytes, std::string& out);
    void (*line_end)(ScreenModel& m, std::string& out);
    void (*direct)(ScreenModel& m, std::string_view bytes, std::string& out);
    void (*answer_begin)(ScreenState& s, std::string& out);
    void (*answer_show)(ScreenState& s, const AnswerLine& before, const AnswerLine& line, std::string& out);
    void (*answer_finish)(ScreenState& s, const AnswerLine& before, const AnswerLine& line, std::string& out);
    void (*function_line)(ScreenState& s, bool shown, std::string& out);
    void (*closing)(const ScreenState& s, std::string& out);
    // The terminal changed from outside; its size as it is now.
    void (*follow)(ScreenState& s, const platform::TerminalChanges& changes, platform::TerminalSize size,
                   const AnswerLine& line, std::string& out);
};

// The whole screen drawn again from the model, at the terminal's size now:
// the window, the function-key line, the answer line with its prompt, the
// cursor and its shape.
void follow_addressed(ScreenState& s, const platform::TerminalChanges& changes, platform::TerminalSize size,
                      const AnswerLine& line, std::string& out) {
    if (!changes.continued && !changes.resized) return;
    int prompt_row = s.answer.active ? answer_prompt_row(s, static_cast<int>(s.prompt.size())) : 0;
    const int rows = size.rows > 0 ? size.rows : s.model.rows;
    const int columns = size.columns > 0 ? size.columns : s.model.columns;
    // The terminal's own bottom row, which may now be inside the window, is
    // cleared with the whole screen as the region.
    code_whole_screen_region(out);
    code_move(out, s.model.rows, 1);
    code_erase_row(out);
    prompt_row -= model_resize(s.model, rows, columns);
    model_redraw(s.model, changes.continued, out);
    if (s.function_line) function_line_draw(s, true, out);
    if (s.answer.active) {
        answer_relayout(s, prompt_row, s.prompt, line, out);
    } else if (s.shape != CursorShape::terminal_default) {
        code_cursor_shape(out, s.shape == CursorShape::insert);
    }
}

// A plain terminal has only its size taken again; after a stop the prompt
// and the answer line are shown again where the cursor stands.
void follow_plain(ScreenState& s, const platform::TerminalChanges& changes, platform::TerminalSize size,
                  const AnswerLine& line, std::string& out) {
    if (size.rows > 0 && size.columns > 0) {
        const ScreenModel sized = make_screen_model(size.rows, size.columns, 0, 0);
        s.model.rows = sized.rows;
        s.model.columns = sized.columns;
        s.model.row = std::min(s.model.row, s.model.rows);
    }
    if (changes.continued && s.answer.active) {
        s.answer.cursor = -1;  // nothing of the line is taken to be in view
        plain_answer_show(s, s.prompt, line, line, out);
    }
}

const Renderer kAddressed{
    &model_text,
    &model_line_end,
    &model_direct,
    &answer_begin,
    [](ScreenState& s, const AnswerLine&, const AnswerLine& line, std::string& out) { answer_show(s, line, out); },
    [](ScreenState& s, const AnswerLine&, const AnswerLine& line, std::string& out) { answer_finish(s, line, out); },
    &function_line_draw,
    &closing_text,
    &follow_addressed,
};

const Renderer kPlain{
    &plain_text,
    &plain_line_end,
    &plain_direct,
    &plain_answer_begin,
    [](ScreenState& s, const AnswerLine& before, const AnswerLine& line, std::string& out) {
        plain_answer_show(s, s.prompt, before, line, out);
    },
    [](ScreenState& s, const AnswerLine& before, const AnswerLine& line, std::string& out) {
        plain_answer_finish(s, s.prompt, before, line, out);
    },
    [](ScreenState& s, bool shown, std::string&) { s.function_line = shown; },
    &plain_closing,
    &follow_plain,
};

struct Screen {
    bool open = false;  // a terminal shows it
    const Renderer* draw = &kAddressed;
    ScreenState state;
    std::string row_text;  // shown on the cursor's row since the last line end
    AnswerLine line;       // the answer line as last shown
};

Screen g_screen;

void send(const std::string& out) {
    if (!g_screen.open) return;
    platform::Terminal& terminal = platform::terminal();
    terminal.write_screen(out);
    std::string restore;
    g_screen.draw->closing(g_screen.state, restore);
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

void follow(const platform::TerminalChanges& changes, std::string& out) {
    if (!g_screen.open || (!changes.continued && !changes.resized)) return;
    g_screen.draw->follow(g_screen.state, changes, platform::terminal().size(), g_screen.line, out);
}

// What happened to the terminal since the last operation, taken and
// followed.
void take_up_changes(std::string& out) {
    if (!g_screen.open) return;
    follow(platform::terminal().changes(), out);
}

}  // namespace

void screen_start(bool stdout_console, bool) {
    g_screen = Screen{};
    platform::Terminal& terminal = platform::terminal();
    g_screen.open = terminal.open_screen(stdout_console);
    if (!g_screen.open) return;
    const platform::TerminalSize size = terminal.size();
    g_screen.state.plain = !terminal.addresses_cursor();
    g_screen.draw = g_screen.state.plain ? &kPlain : &kAddressed;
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
    g_screen.draw->closing(g_screen.state, restore);
    terminal.set_restore_bytes(restore);
    terminal.restore();
    g_screen = Screen{};
}

void screen_follow_terminal(const platform::TerminalChanges& changes) {
    std::string out;
    follow(changes, out);
    if (!out.empty()) send(out);
}

void screen_text(std::string_view bytes) {
    std::string out;
    take_up_changes(out);
    screen_leave_answer(out);
    g_screen.draw->text(g_screen.state.model, bytes, out);
    note_text(bytes);
    send(out);
}

void screen_line_end() {
    std::string out;
    take_up_changes(out);
    screen_leave_answer(out);
    g_screen.draw->line_end(g_screen.state.model, out);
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
    g_screen.draw->direct(g_screen.state.model, bytes, out);
    note_text(bytes);
    send(out);
}

void screen_answer_begin() {
    std::string out;
    take_up_changes(out);
    g_screen.state.prompt = g_screen.row_text;
    g_screen.line = AnswerLine{};
    g_screen.draw->answer_begin(g_screen.state, out);
    send(out);
}

void screen_answer_show(const AnswerLine& line) {
    std::string out;
    take_up_changes(out);
    g_screen.draw->answer_show(g_screen.state, g_screen.line, line, out);
    g_screen.line = line;
    send(out);
}

void screen_answer_finish(const AnswerLine& line) {
    std::string out;
    take_up_changes(out);
    g_screen.draw->answer_finish(g_screen.state, g_screen.line, line, out);
    g_screen.line = line;
    g_screen.row_text.clear();
    send(out);
}

void screen_leave_answer(std::string& out) {
    if (!g_screen.state.answer.active) return;
    g_screen.draw->answer_finish(g_screen.state, g_screen.line, g_screen.line, out);
    g_screen.row_text.clear();
}

void screen_function_line(bool shown) {
    std::string out;
    take_up_changes(out);
    g_screen.draw->function_line(g_screen.state, shown, out);
    send(out);
}

bool screen_function_line_shown() { return g_screen.state.function_line; }

}  // namespace korvel::console
