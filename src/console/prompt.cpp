/*
 * Asks for one answer and repeats the question until a line yields a single text. prompt_answer
 * writes the prompt, has read_answer_line fill a LineEditor key by key, and gives the finished
 * bytes to take_answer, which only locates the answer in them. Standard input and output are
 * looked at separately throughout, since either can be redirected alone.
 */
#include "console/prompt.hpp"

#include <string>

#include "console/console_output.hpp"
#include "console/console_sides.hpp"
#include "console/keyboard.hpp"
#include "console/line_editor.hpp"
#include "console/screen.hpp"
#include "errors/error_numbers.hpp"
#include "errors/message_table.hpp"
#include "errors/raise.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::console {

using strings::Str;
using strings::StrArg;

namespace {

constexpr std::string_view kRedo = "Redo from start";

bool is_gap(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::size_t skip_gaps(std::string_view line, std::size_t i) {
    while (i < line.size() && is_gap(line[i])) ++i;
    return i;
}

// The next key: from the keyboard, or the next byte of a redirected
// standard input, which must not end before Enter.
Key next_key() {
    if (console_sides().stdin_console) return keyboard_read_key();
    unsigned char byte = 0;
    // Any result but one byte counts as the end; the error leaves prompt_answer, whose try block
    // does not cover the reading.
    if (platform::streams().read(platform::kStdin, &byte, 1) != 1) errors::raise_error(errors::kInputPastEndOfFile);
    return key_from_byte(byte);
}

struct LineView {
    bool shown;  // the line is on the screen while it is read
    bool function_line = false;
};

void act_on(const EditorFeedback& feedback, const LineEditor& editor, LineView& view) {
    for (int i = 0; i < feedback.bells; ++i) sound_bell();
    if (feedback.toggle_function_line) {
        view.function_line = !view.function_line;
        if (view.shown) screen_function_line(view.function_line);
    }
    if (feedback.line_changed && view.shown) screen_answer_show(editor.line);
}

// Reads one answer line, until Enter.
void read_answer_line(LineEditor& editor) {
    const ConsoleSides& sides = console_sides();
    // One console side is enough: typing has to be seen even when standard output is redirected.
    LineView view{sides.stdin_console || sides.stdout_console};
    // The function-key line stays as it is from one answer line to the next.
    if (view.shown) view.function_line = screen_function_line_shown();
    editor_start(editor);
    if (view.shown) screen_answer_begin();
    for (;;) {
        const Key key = next_key();
        const EditorFeedback feedback = editor_feed(editor, key);
        act_on(feedback, editor, view);
        // Bytes of a redirected standard input show as they are read, as
        // if typed, while their group is still under way.
        if (!sides.stdin_console && view.shown && key.name == KeyName::text && editor.group_size > 0) {
            screen_answer_show(editor_view(editor));
        }
        if (feedback.step == EditorStep::break_key) {
            if (view.shown) screen_answer_finish(editor.line);
            // The break ends the run: the keys still waiting go with it.
            if (sides.stdin_console) keyboard_flush();
            errors::raise_break();
        }
        if (feedback.step == EditorStep::enter) break;
        // A key group still open with no further key waiting is closed here, so that its effect
        // shows before the next key is asked for.
        if (sides.stdin_console && editor.group_size > 0 && !keyboard_key_waiting()) {
            act_on(editor_end_group(editor), editor, view);
        }
    }
    if (view.shown) screen_answer_finish(editor.line);
}

// A refused line has already been ended, so this leaves an empty line above the message; after an
// error text it ends that text's line.
void write_redo() {
    write_console_line_end();
    write_console_line(kRedo);
}

}  // namespace

// A quoted answer runs to the next quote, or to the end of the line without one, and may hold
// commas. For two spaces and then "a,b" in quotes, start is 3 and length 3. Unquoted a,b gives a
// span over the a, but the comma left over refuses the line. An empty line is accepted with length
// 0.
AnswerSpan take_answer(std::string_view line) {
    AnswerSpan span;
    std::size_t i = skip_gaps(line, 0);
    if (i < line.size() && line[i] == '"') {
        const std::size_t start = i + 1;
        std::size_t close = line.find('"', start);
        if (close == std::string_view::npos) close = line.size();
        span.start = static_cast<int>(start);
        span.length = static_cast<int>(close - start);
        i = close < line.size() ? close + 1 : close;
    } else {
        std::size_t stop = line.find(',', i);
        if (stop == std::string_view::npos) stop = line.size();
        std::size_t end = stop;
        while (end > i && line[end - 1] == ' ') --end;
        span.start = static_cast<int>(i);
        span.length = static_cast<int>(end - i);
        i = stop;
    }
    span.accepted = skip_gaps(line, i) == line.size();
    return span;
}

Str prompt_answer(StrArg prompt_text) {
    const ConsoleSides& sides = console_sides();
    LineEditor editor;
    for (;;) {
        write_console_text(prompt_text.view());
        read_answer_line(editor);
        const std::string_view line(reinterpret_cast<const char*>(editor.line.bytes),
                                    static_cast<std::size_t>(editor.line.length));
        // read_answer_line shows its editing on the screen only, so redirected output gets the
        // finished line here.
        if (!sides.stdout_console) write_console_bytes(line);
        write_console_line_end();
        if (!sides.stdout_console && sides.stdin_console) screen_line_end();

        const AnswerSpan span = take_answer(line);
        if (!span.accepted) {
            write_redo();
            continue;
        }
        try {
            Str answer = Str::from(line.substr(static_cast<std::size_t>(span.start), static_cast<std::size_t>(span.length)));
            // The prompt is consumed only once the answer string exists, so that after a RunError
            // it can be written again.
            prompt_text.consume();
            return answer;
        } catch (const errors::RunError& error) {
            write_console_line_end();
            write_console_text(errors::error_text(error.number));
            write_redo();
        }
    }
}

}  // namespace korvel::console
