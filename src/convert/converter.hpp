#pragma once
// The converter: one straight procedure, run once per start of the program.

#include "console/byte_string.hpp"

namespace korvel::convert {

// Everything the converter holds for the whole run.
struct ConverterState {
    console::Str document_name;
    int dot_position = 0;
    console::Str output_name;
    console::Str input_name;
    console::Str answer;
    console::Str line;
    console::Str pending_line;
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
