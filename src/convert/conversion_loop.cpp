#include "console/console_output.hpp"
#include "console/prompt.hpp"
#include "strings/string_ops.hpp"
#include "convert/call_sites.hpp"
#include "convert/continuation.hpp"
#include "convert/converter.hpp"
#include "convert/fast_lines.hpp"
#include "convert/translate_symbols.hpp"
#include "files/text_files.hpp"
#include "files/transfer.hpp"
#include "frame/program.hpp"

namespace korvel::convert {

using namespace console;
using namespace strings;
using errors::set_call_site;

namespace {

constexpr int kScratchChannel = 1;
constexpr int kInputChannel = 1;
constexpr int kOutputChannel = 2;
constexpr char kClearingLine[] = "XXX";
constexpr char kCreatedStart[] = "File ";
constexpr char kCreatedEnd[] = " created";
constexpr char kPrompt[] = "Press any key";

// Removes an output document left by an earlier run: opening it for
// appending creates it when it is absent, so the delete always finds it.
void clear_output(ConverterState& state) {
    const files::ClearingStep step;
    set_call_site(site::kClearOpen);
    files::open_for_appending(state.output_name, kScratchChannel);
    set_call_site(site::kClearWrite);
    files::write_line(kScratchChannel, kClearingLine);
    set_call_site(site::kClearClose);
    files::close_all_channels();
    set_call_site(site::kClearDelete);
    files::delete_file(state.output_name);
}

// Joins the line just read to the pending line; gives the continuation flag.
int join_line(ConverterState& state) {
    set_call_site(site::kContinuationTest);
    if (ends_in_continuation_mark(state.line)) {
        set_call_site(site::kJoinContinued);
        // pending = concat(pending, left_part(line, length - 1)), in place.
        assign_joined_left(state.pending_line, state.line, string_length(state.line) - 1);
        return 1;
    }
    set_call_site(site::kJoinComplete);
    if (state.pending_line.empty()) {
        // The join is a copy of the line. The line is not read again before
        // the next read replaces it, so the copy takes its bytes, and the
        // line's own room stays held until then.
        state.line_room.hold(state.line.length());
        assign_string(state.pending_line, std::move(state.line));
    } else {
        assign_joined(state.pending_line, state.line);  // pending = concat(pending, line), in place
    }
    return 0;
}

void write_pending_line(ConverterState& state) {
    set_call_site(site::kTranslate);
    translate_symbols(state.pending_line);
    set_call_site(site::kWriteLine);
    files::write_line(kOutputChannel, state.pending_line);
    set_call_site(site::kEmptyPending);
    assign_string(state.pending_line, "");
}

// The loop: every line of the input, the common ones the fast way.
void convert_lines(ConverterState& state) {
    const bool fast = fast_lines();
    for (;;) {
        if (fast) convert_fast_lines(state, kInputChannel, kOutputChannel);
        set_call_site(site::kEndTest);
        if (files::at_end_of_file(kInputChannel)) break;
        set_call_site(site::kReadLine);
        assign_string(state.line, files::read_line(kInputChannel));
        state.line_room.release();
        state.continued = join_line(state);
        if (state.continued == 0) write_pending_line(state);
    }
}

}  // namespace

void convert_document(ConverterState& state) {
    // An input name the name rules refuse is refused before the output is
    // touched (a name both refuse is left to the clearing open).
    set_call_site(site::kOpenInput);
    files::check_name_for_reading(state.input_name, state.output_name);
    clear_output(state);
    set_call_site(site::kOpenInput);
    files::open_for_reading(state.input_name, kInputChannel);
    set_call_site(site::kOpenOutput);
    files::open_for_appending(state.output_name, kOutputChannel);

    assign_string(state.pending_line, "");
    state.continued = 0;
    try {
        convert_lines(state);
        set_call_site(site::kCloseAll);
        files::close_all_channels();
    } catch (...) {
        // A full disk that 512-byte transfers would have met before this
        // error is reported in its place.
        files::settle_written_lines();
        throw;
    }
    set_call_site(site::kClosingMessage);
    write_console_line(concat(concat(kCreatedStart, state.output_name), kCreatedEnd));
    set_call_site(site::kClosingPrompt);
    assign_string(state.answer, prompt_answer(kPrompt));
    frame::end_program();
}

}  // namespace korvel::convert
