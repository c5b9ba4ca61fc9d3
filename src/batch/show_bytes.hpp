#pragma once
// What korvel-show writes for the bytes of a converted document: UTF-8 for a
// Linux terminal. A byte of the symbol table is the character its code names
// (where two codes give one byte, the first in the table's order); a code of
// the private use area, which no font shows, is its four digits in angle
// brackets ("<e7c5>"); the other bytes below 128 are themselves, the other
// bytes from 128 on their code page 437 glyph, as korvel's screen shows them;
// CR LF is a line end.

#include <string>
#include <string_view>

namespace korvel::batch {

// The text shown for one byte (CR LF aside).
const std::string& shown_byte(unsigned char byte);

// Turns a document into its text, a piece at a time: a CR at the end of one
// piece waits for the next.
class DocumentShow {
public:
    void feed(std::string_view bytes, std::string& out);
    void finish(std::string& out);

private:
    bool pending_cr_ = false;
};

}  // namespace korvel::batch
