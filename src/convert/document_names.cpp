/*
 * Prints two empty lines, then turns the command tail into the input and output names that
 * convert_document later opens. Each step sets its call site first, so an error shows the right
 * address.
 */
#include "console/command_tail.hpp"
#include "console/console_output.hpp"
#include "console/prompt.hpp"
#include "strings/string_ops.hpp"
#include "convert/call_sites.hpp"
#include "convert/converter.hpp"
#include "frame/program.hpp"

namespace korvel::convert {

using namespace console;
using namespace strings;

namespace {
// Counted after the cut at the dot, so a typed extension does not use up any of the 7.
constexpr int kLongestDocumentName = 7;
constexpr char kFirstRefusal[] = "Filename too long.Maximum 7 characters.";
constexpr char kSecondRefusal[] = "Rename your file and restart the procedure.";
constexpr char kPrompt[] = "Press any key";
constexpr char kOutputSuffix[] = "5.MTH";
constexpr char kInputSuffix[] = ".MTH";
}  // namespace

void name_documents(ConverterState& state) {
    errors::set_call_site(site::kFirstEmptyLine);
    write_console_line("");
    errors::set_call_site(site::kSecondEmptyLine);
    write_console_line("");

    errors::set_call_site(site::kTakeTail);
    assign_string(state.document_name, command_tail());
    errors::set_call_site(site::kFindDot);
    state.dot_position = find_first(state.document_name, ".");
    // Positions count from 1, so the cut keeps the characters before the dot: REPORT.TXT has it at
    // 7 and keeps 6, giving REPORT.
    if (state.dot_position >= 1) {
        errors::set_call_site(site::kCutAtDot);
        assign_string(state.document_name, left_part(state.document_name, state.dot_position - 1));
    }

    if (string_length(state.document_name) > kLongestDocumentName) {
        errors::set_call_site(site::kFirstRefusal);
        write_console_line(kFirstRefusal);
        errors::set_call_site(site::kSecondRefusal);
        write_console_line(kSecondRefusal);
        errors::set_call_site(site::kRefusalPrompt);
        assign_string(state.answer, prompt_answer(kPrompt));
        // Ends the run, so a refused name never reaches the naming below or the conversion.
        frame::end_program();
    }

    errors::set_call_site(site::kOutputName);
    // REPORT gives REPORT5.MTH here and REPORT.MTH as input; the typed extension is dropped.
    assign_string(state.output_name, concat(state.document_name, kOutputSuffix));
    errors::set_call_site(site::kInputName);
    assign_string(state.input_name, concat(state.document_name, kInputSuffix));
}

}  // namespace korvel::convert
