#pragma once
// The line rules of the text-file layer, told literally, one byte at a
// time, as a model to check read_line against: what a run of
// at_end_of_file and read_line gives for a document's bytes.

#include <cstddef>
#include <string>
#include <vector>

namespace korvel::fuzzing {

// The step of the converter's loop that asks for a byte.
enum class ReadStep { end_test, read_line };

struct ReadOutcome {
    std::vector<std::string> lines;  // every line read until the end was met
    int error = 0;                   // the error that ended the reading, 0 for none
    std::size_t failing = 0;         // with an error: the length of the line it ended (gathered so far)
    ReadStep step = ReadStep::end_test;  // with a refused read call: the step that made it

    bool operator==(const ReadOutcome&) const = default;
};

// Reads lines as the converter does: at_end_of_file before every read_line.
// On a document on disk a byte 26 is the end; on a character device it is
// an ordinary byte. A line longer than 32,766 bytes is error 5. The rules
// know nothing of the string store: where it has no room for a line of more
// than one piece, the layer ends with 14 instead (see the fuzz target).
ReadOutcome read_by_the_rules(const std::string& document, bool character_device);

// The read calls that hand a document on disk out: each takes the next size
// of `pieces` in turn (at most `block`, and what is left), and is made when
// a byte is wanted and every byte handed out before was taken; at the end
// one more gives no bytes, and none follows. The call numbered `failing`
// (from 1; 0 for none) is refused: the reading ends there with 75
// "Path/File access error" at the step that wanted the byte.
struct ReadCalls {
    std::vector<std::size_t> pieces{1};
    std::size_t block = 1;
    int failing = 0;
};

ReadOutcome read_by_the_rules(const std::string& document, const ReadCalls& calls);

}  // namespace korvel::fuzzing
