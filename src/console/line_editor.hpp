#pragma once
// The line editor of the prompt, one key at a time: start it, feed it keys,
// and read the answer line once it reports Enter. Text bytes are stored in
// groups of up to 16; a group that would pass 255 bytes is refused whole with
// one bell.

#include "console/answer_line.hpp"
#include "console/keys.hpp"

namespace korvel::console {

inline constexpr int kTextGroup = 16;

struct LineEditor {
    AnswerLine line;
    unsigned char group[kTextGroup] = {};
    int group_size = 0;
};

enum class EditorStep { more, enter, break_key };

struct EditorFeedback {
    EditorStep step = EditorStep::more;
    int bells = 0;                      // bells to sound, in order
    bool line_changed = false;          // the line or its cursor moved
    bool toggle_function_line = false;  // Ctrl+T
};

void editor_start(LineEditor& editor);

// One key. Text bytes wait in the group until it is full or another key
// comes; Enter and the break key end the line.
EditorFeedback editor_feed(LineEditor& editor, Key key);

// Ends the group under way (keys from the keyboard: no further key waiting).
EditorFeedback editor_end_group(LineEditor& editor);

// The line as it will be once the group under way is stored (as it is, when
// the group will be refused): what the screen shows while bytes are read.
AnswerLine editor_view(const LineEditor& editor);

}  // namespace korvel::console
