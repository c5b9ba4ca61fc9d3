/*
 * Changes an AnswerLine in memory for one key at a time and draws nothing. Text goes in through
 * store_text_group, the other keys through apply_edit_key, whose EditEffect tells the caller to
 * sound the bell or toggle the function line. Throughout, the cursor stays within 0 to length and
 * the length within kLongestAnswer. Moving the cursor, esc, ctrl_end and ctrl_j leave insert mode;
 * backspace, del and tab keep it.
 */
#include "console/edit_keys.hpp"

#include <cstring>

namespace korvel::console {
namespace {

constexpr int kTabStop = 8;

// The index must be below the length, or the count of bytes to move would go negative.
void remove_at(AnswerLine& line, int index) {
    std::memmove(line.bytes + index, line.bytes + index + 1, static_cast<std::size_t>(line.length - index - 1));
    --line.length;
}

// Steps back over separators, then over the word: in "one two  " from cursor 9 to 7, then to 4.
// With no word before the cursor the result is 0.
int word_start_before(const AnswerLine& line) {
    int i = line.cursor;
    while (i > 0 && !is_word_byte(line.bytes[i - 1])) --i;
    while (i > 0 && is_word_byte(line.bytes[i - 1])) --i;
    return i;
}

// Leaves the current word, then skips the separators: in "one two" from cursor 1 to 3, then to 4.
// Without a further word the result is the length.
int next_word_start(const AnswerLine& line) {
    int i = line.cursor;
    while (i < line.length && is_word_byte(line.bytes[i])) ++i;
    while (i < line.length && !is_word_byte(line.bytes[i])) ++i;
    return i;
}

}  // namespace

bool is_word_byte(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

bool store_text_group(AnswerLine& line, const unsigned char* bytes, int count) {
    if (count <= 0) return true;
    // Overwriting lengthens the line only past its end: at length 10, 5 bytes at cursor 8 give 13,
    // but at cursor 2 the length stays 10.
    const int new_length = line.insert ? line.length + count
                                       : (line.cursor + count > line.length ? line.cursor + count : line.length);
    // Tested before any byte moves, so a group that does not fit leaves the line untouched; no
    // part of it is stored.
    if (new_length > kLongestAnswer) return false;
    if (line.insert) {
        // The tail has to move before the new bytes are copied over its place. The ranges can
        // overlap, hence memmove.
        std::memmove(line.bytes + line.cursor + count, line.bytes + line.cursor,
                     static_cast<std::size_t>(line.length - line.cursor));
    }
    std::memcpy(line.bytes + line.cursor, bytes, static_cast<std::size_t>(count));
    line.length = new_length;
    line.cursor += count;
    return true;
}

EditEffect apply_edit_key(AnswerLine& line, KeyName key) {
    EditEffect effect;
    switch (key) {
        case KeyName::esc:
            line.length = 0;
            line.cursor = 0;
            line.insert = false;
            break;
        case KeyName::ctrl_end:
            line.length = line.cursor;
            line.insert = false;
            break;
        case KeyName::home:
            line.cursor = 0;
            line.insert = false;
            break;
        case KeyName::end:
            line.cursor = line.length;
            line.insert = false;
            break;
        case KeyName::left:
            if (line.cursor > 0) --line.cursor;
            line.insert = false;
            break;
        case KeyName::right:
            line.insert = false;
            if (line.cursor < line.length) {
                ++line.cursor;
            } else if (line.length < kLongestAnswer) {
                // At the end of the line, right appends a blank and steps past it, until the line
                // is full.
                line.bytes[line.length++] = ' ';
                line.cursor = line.length;
            } else {
                effect.bell = true;
            }
            break;
        case KeyName::ctrl_left:
            line.cursor = word_start_before(line);
            line.insert = false;
            break;
        case KeyName::ctrl_right:
            line.cursor = next_word_start(line);
            line.insert = false;
            break;
        case KeyName::ctrl_j:
            line.insert = false;
            break;
        case KeyName::backspace:
            if (line.cursor > 0) {
                --line.cursor;
                remove_at(line, line.cursor);
            } else if (line.length > 0) {
                // With the cursor already at 0, backspace takes the first byte and the cursor
                // stays.
                remove_at(line, 0);
            }
            break;
        case KeyName::del:
            if (line.cursor < line.length) remove_at(line, line.cursor);
            break;
        case KeyName::tab: {
            unsigned char blanks[kTabStop];
            std::memset(blanks, ' ', sizeof blanks);
            // Blanks up to the next multiple of 8: 3 from cursor 5, but 8 from cursor 8. In
            // overwrite mode they replace the bytes there.
            if (!store_text_group(line, blanks, kTabStop - line.cursor % kTabStop)) effect.bell = true;
            break;
        }
        case KeyName::ins:
            line.insert = !line.insert;
            break;
        case KeyName::ctrl_t:
            effect.toggle_function_line = true;
            break;
        case KeyName::function:
            break;
        case KeyName::bell:
            effect.bell = true;
            break;
        // These keys change nothing here and give an empty effect.
        case KeyName::text:
        case KeyName::enter:
        case KeyName::break_key:
            break;
    }
    return effect;
}

}  // namespace korvel::console
