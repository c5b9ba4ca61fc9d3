/*
 * Gathers text bytes into a group and stores it when it is full, when another key comes or when
 * the caller ends it. Both feeding and ending store through end_group; editor_view tries the same
 * store on a copy.
 */
#include "console/line_editor.hpp"

#include "console/edit_keys.hpp"

namespace korvel::console {
namespace {

void end_group(LineEditor& editor, EditorFeedback& feedback) {
    if (editor.group_size == 0) return;
    if (store_text_group(editor.line, editor.group, editor.group_size)) {
        feedback.line_changed = true;
    } else {
        ++feedback.bells;
    }
    // A refused group is dropped too, so its bytes do not come back with the next key.
    editor.group_size = 0;
}

}  // namespace

void editor_start(LineEditor& editor) { editor = LineEditor{}; }

EditorFeedback editor_end_group(LineEditor& editor) {
    EditorFeedback feedback;
    end_group(editor, feedback);
    return feedback;
}

AnswerLine editor_view(const LineEditor& editor) {
    AnswerLine line = editor.line;
    if (!store_text_group(line, editor.group, editor.group_size)) return editor.line;
    return line;
}

EditorFeedback editor_feed(LineEditor& editor, Key key) {
    EditorFeedback feedback;
    if (key.name == KeyName::text) {
        editor.group[editor.group_size++] = key.byte;
        // Emptying the group at 16 keeps the write above inside the array.
        if (editor.group_size == kTextGroup) end_group(editor, feedback);
        return feedback;
    }
    // Text typed before this key goes in first, so the key acts on a line that already holds it.
    end_group(editor, feedback);
    switch (key.name) {
        case KeyName::enter:
            feedback.step = EditorStep::enter;
            break;
        case KeyName::break_key:
            editor.line.cursor = editor.line.length;
            feedback.line_changed = true;
            feedback.step = EditorStep::break_key;
            break;
        default: {
            const EditEffect effect = apply_edit_key(editor.line, key.name);
            if (effect.bell) ++feedback.bells;
            feedback.toggle_function_line = effect.toggle_function_line;
            // Keeps a change made by the group: text stored just before a key that only sounds the
            // bell still counts.
            feedback.line_changed = feedback.line_changed || (!effect.bell && !effect.toggle_function_line);
            break;
        }
    }
    return feedback;
}

}  // namespace korvel::console
