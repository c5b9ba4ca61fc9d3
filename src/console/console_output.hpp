#pragma once
// Console output: lines of text, the prompt's text, the bell, and the direct
// output that the error report uses.

#include <string_view>

#include "strings/byte_string.hpp"

namespace korvel::console {

// Width against which a redirected standard output counts its columns.
inline constexpr int kRedirectedWidth = 80;

// The text, then a line end. A line end comes first when the cursor is not in
// the first column and the text does not fit in the rest of the row.
void write_console_line(strings::StrArg text);

// The text alone, with the same rule before it (the prompt's text, the answer
// written to a redirected output).
void write_console_text(std::string_view text);
void write_console_line_end();

// The text alone, as it stands: no line end before it (the answer written to
// a redirected output after its prompt).
void write_console_bytes(std::string_view text);

// Column of the cursor (1-based) as the console layer counts it.
int console_column();
void reset_console_column();

// Direct console output: unbuffered, bypassing the console layer's column
// bookkeeping; follows a redirection of standard output.
void write_direct(std::string_view bytes);

// The bell: byte 7 by direct console output.
void sound_bell();

}  // namespace korvel::console
