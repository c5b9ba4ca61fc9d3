// Any keys, as the bytes of a redirected standard input give them, at the
// line editor and the prompt's answer rules: the cursor stays within the
// line, the line within 255 bytes, the answer is a span of the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/keys.hpp"
#include "console/line_editor.hpp"
#include "console/prompt.hpp"

using namespace korvel::console;

namespace {

void check(const AnswerLine& line) {
    if (line.length < 0 || line.length > kLongestAnswer) std::abort();
    if (line.cursor < 0 || line.cursor > line.length) std::abort();
}

void check_answer(const AnswerLine& line) {
    const std::string_view text(reinterpret_cast<const char*>(line.bytes), static_cast<std::size_t>(line.length));
    const AnswerSpan span = take_answer(text);
    if (span.start < 0 || span.length < 0 || span.start + span.length > line.length) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LineEditor editor;
    editor_start(editor);
    for (size_t i = 0; i < size; ++i) {
        const EditorFeedback feedback = editor_feed(editor, key_from_byte(data[i]));
        check(editor.line);
        check(editor_view(editor));
        if (editor.group_size < 0 || editor.group_size >= kTextGroup) std::abort();
        if (feedback.step != EditorStep::more) {
            check_answer(editor.line);
            editor_start(editor);
        } else if (i % 3 == 0) {
            // Keys from the keyboard: a group also ends when none is waiting.
            editor_end_group(editor);
            check(editor.line);
        }
    }
    check_answer(editor.line);
    return 0;
}
