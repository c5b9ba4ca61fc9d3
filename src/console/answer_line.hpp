#pragma once
// The answer line of the prompt: up to 255 bytes, a cursor from 0 (before the
// first byte) to the length, and the insert mode.

namespace korvel::console {

inline constexpr int kLongestAnswer = 255;

struct AnswerLine {
    unsigned char bytes[kLongestAnswer] = {};
    int length = 0;
    int cursor = 0;
    bool insert = false;
};

}  // namespace korvel::console
