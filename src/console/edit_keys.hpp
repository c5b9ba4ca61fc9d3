#pragma once
// The editing keys of the answer line, each a plain operation on the line,
// its cursor and its insert mode.

#include "console/answer_line.hpp"
#include "console/keys.hpp"

namespace korvel::console {

struct EditEffect {
    bool bell = false;                  // the key sounds the bell
    bool toggle_function_line = false;  // Ctrl+T
};

// Stores a group of text bytes at the cursor (replacing, or inserting in
// insert mode). A group that would make the line longer than 255 bytes is
// refused whole: false, and the line is unchanged.
bool store_text_group(AnswerLine& line, const unsigned char* bytes, int count);

// Acts on an editing key (any key but text, Enter and the break key).
EditEffect apply_edit_key(AnswerLine& line, KeyName key);

// Letters A..Z, a..z and digits 0..9 make words; every other byte separates.
bool is_word_byte(unsigned char byte);

}  // namespace korvel::console
