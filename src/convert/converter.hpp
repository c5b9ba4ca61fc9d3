#pragma once
// The converter: one straight procedure, run once per start of the program.

#include "strings/byte_string.hpp"

namespace korvel::convert {

// Everything the converter holds for the whole run.
struct ConverterState {
    strings::Str document_name;
    int dot_position = 0;
    strings::Str output_name;
    strings::Str input_name;
    strings::Str answer;
    strings::Str line;
    // The room of the line read while its bytes belong to the pending line
    // (a complete line joined to an empty pending line): the line still
    // counts in the store until the next read replaces it.
    strings::StoreHold line_room;
    strings::Str pending_line;
    int continued = 0;
};

// Start-up and file naming: the two empty lines, the document name, the
// length test (a refused name ends the run), the two file names.
void name_documents(ConverterState& state);

// The conversion of the named document, the closing message and prompt.
void convert_document(ConverterState& state);

// The whole procedure.
void run_converter();

}  // namespace korvel::convert
