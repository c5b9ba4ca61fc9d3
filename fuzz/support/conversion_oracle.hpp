#pragma once
// The conversion told by its rules, as an oracle that shares nothing with
// the converter's code: the line rules of the text-file layer (line_rules),
// the joining rule of the conversion loop and the symbol table's escapes
// replaced by comparing each row's code byte for byte. It knows nothing of
// the string store.

#include <string>

#include "support/line_rules.hpp"

namespace korvel::fuzzing {

// The step of the loop where the run ends with an error.
enum class Step { end_test, read_line, join_continued, join_complete };

struct Conversion {
    std::string document;  // the lines written, each with CR LF
    int error = 0;         // 5 (a line read, or a join, past the string limit), 75 (a refused read call), 0 for none
    Step step = Step::end_test;    // with an error: where it is raised
    std::size_t longest_join = 0;  // the longest pending line joined with a line read (or being read)
};

Conversion convert_by_the_rules(const std::string& document, const ReadCalls& calls);

// Every escape of a code of the table replaced by its row's byte, from the
// left; every other byte as it was.
std::string translate_by_the_table(const std::string& line);

}  // namespace korvel::fuzzing
