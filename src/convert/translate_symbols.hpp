#pragma once
// Symbol translation: every escape of a code of the symbol table in a line
// becomes the one byte of its row; every other byte stays as it was.

#include "strings/byte_string.hpp"

namespace korvel::convert {

// Translates the converter's pending line in place, in one pass over it.
//
// The store sees what the converter's original character-by-character scan
// asked of it: that scan forms a pattern string at every position of a
// non-empty line and builds each replaced line from its leading part joined
// with the byte and its trailing part while the old line is live. Error 14
// "Out of string space" is raised at exactly the inputs and store states at
// which that scan would run out of room, with the line then holding the
// replacements made before the one that found no room.
void translate_symbols(strings::Str& line);

}  // namespace korvel::convert
