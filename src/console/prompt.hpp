#pragma once
// The prompt: its text, an answer line read with the line editor, and the
// answer taken from the line.

#include <string_view>

#include "strings/byte_string.hpp"

namespace korvel::console {

// The answer to the prompt, 0 to 255 bytes. An answer that is not one single
// text is refused with "Redo from start" and asked again.
strings::Str prompt_answer(strings::StrArg prompt_text);

// Where the answer lies in an answer line, or that it must be refused.
struct AnswerSpan {
    bool accepted = false;
    int start = 0;
    int length = 0;
};
AnswerSpan take_answer(std::string_view line);

}  // namespace korvel::console
