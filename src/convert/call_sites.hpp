/*
 * Gives the converter's steps their report addresses as compile-time constants. Step numbers the
 * steps, kTable pairs each number with a phrase and an address, and at fetches the address by
 * using the number as a row index. Two static_asserts check the table during compilation. The
 * constants at the end are what the converter's functions pass to set_call_site just before the
 * work they name, so the site must be set first and the work done after it.
 */
#pragma once
// The converter's call sites, each with the fixed address that an error
// report raised from it shows. One table holds them all; no two share an
// address, so a report always tells which step failed.

#include <array>
#include <cstddef>
#include <string_view>

#include "errors/call_site.hpp"

namespace korvel::convert::site {

using errors::CallSite;
using errors::kConverterSegment;

// The enumerators run from 0 to 27 in the order written, and those values are row indexes. A step
// inserted or moved here needs its row inserted or moved to the same place in kTable.
enum class Step : std::size_t {
    // Start-up and file naming.
    first_empty_line,
    second_empty_line,
    take_tail,
    find_dot,
    cut_at_dot,
    first_refusal,
    second_refusal,
    refusal_prompt,
    output_name,
    input_name,
    // Clearing the output and opening.
    clear_open,
    clear_write,
    clear_close,
    clear_delete,
    open_input,
    open_output,
    // The loop.
    end_test,
    read_line,
    continuation_test,
    join_continued,
    join_complete,
    translate,
    write_line,
    empty_pending,
    // The end.
    close_all,
    closing_message,
    closing_prompt,
    // The end-of-run close of the ending sequence.
    end_of_run_close,
};

// The lookup never reads step; rows_in_order compares it with the row's position, which is how a
// misplaced row is noticed.
struct SiteRow {
    Step step;
    std::string_view what;  // the step, as the manual names it
    CallSite site;
};

// The size is written out and must grow with the steps. Too many rows do not compile; too few
// leave zero-filled rows at the end, whose step 0 then fails rows_in_order.
inline constexpr std::array<SiteRow, 28> kTable{{
    {Step::first_empty_line, "first empty line", {kConverterSegment, 0x0010}},
    {Step::second_empty_line, "second empty line", {kConverterSegment, 0x001A}},
    {Step::take_tail, "taking the command tail", {kConverterSegment, 0x0024}},
    {Step::find_dot, "finding the first dot", {kConverterSegment, 0x0031}},
    {Step::cut_at_dot, "cutting the name at the dot", {kConverterSegment, 0x003F}},
    {Step::first_refusal, "first refusal message", {kConverterSegment, 0x0058}},
    {Step::second_refusal, "second refusal message", {kConverterSegment, 0x0062}},
    {Step::refusal_prompt, "prompt after a refused name", {kConverterSegment, 0x006C}},
    {Step::output_name, "forming the output name", {kConverterSegment, 0x0085}},
    {Step::input_name, "forming the input name", {kConverterSegment, 0x0093}},
    {Step::clear_open, "opening the old output to clear it", {kConverterSegment, 0x00A6}},
    {Step::clear_write, "writing the clearing line", {kConverterSegment, 0x00B4}},
    {Step::clear_close, "closing after the clearing line", {kConverterSegment, 0x00BE}},
    {Step::clear_delete, "deleting the old output", {kConverterSegment, 0x00C8}},
    {Step::open_input, "opening the input", {kConverterSegment, 0x00D9}},
    {Step::open_output, "opening the output", {kConverterSegment, 0x00EA}},
    {Step::end_test, "end-of-file test", {kConverterSegment, 0x0104}},
    {Step::read_line, "reading a line", {kConverterSegment, 0x0112}},
    {Step::continuation_test, "continuation test", {kConverterSegment, 0x0127}},
    {Step::join_continued, "joining a continued line", {kConverterSegment, 0x0145}},
    {Step::join_complete, "joining a complete line", {kConverterSegment, 0x0163}},
    {Step::translate, "translating symbols", {kConverterSegment, 0x017A}},
    {Step::write_line, "writing a line", {kConverterSegment, 0x0188}},
    {Step::empty_pending, "emptying the pending line", {kConverterSegment, 0x0192}},
    {Step::close_all, "closing the documents", {kConverterSegment, 0x01A8}},
    {Step::closing_message, "closing message", {kConverterSegment, 0x01B2}},
    {Step::closing_prompt, "closing prompt", {kConverterSegment, 0x01D0}},
    {Step::end_of_run_close, "end-of-run close", {kConverterSegment, 0x01E6}},
}};

// Indexes directly, without a search: Step::find_dot is 3, so kTable[3] gives offset 0x0031. This
// relies on the rows following the steps. A step with no row is out of range, which the compiler
// rejects when it evaluates a constant such as those below.
constexpr CallSite at(Step step) { return kTable[static_cast<std::size_t>(step)].site; }

namespace detail {
constexpr bool rows_in_order() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        // Two rows swapped, or one left out in the middle, stop the check at the first index that
        // differs from its step.
        if (static_cast<std::size_t>(kTable[i].step) != i) return false;
    }
    return true;
}
constexpr bool addresses_distinct() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        // Starting at i + 1 compares each pair once and never a row with itself, 378 pairs for 28
        // rows. Equal offsets are allowed when the segments differ.
        for (std::size_t j = i + 1; j < kTable.size(); ++j) {
            if (kTable[i].site.segment == kTable[j].site.segment && kTable[i].site.offset == kTable[j].site.offset) {
                return false;
            }
        }
    }
    return true;
}
}  // namespace detail
// A wrong order would otherwise compile and make reports show another step's address.
static_assert(detail::rows_in_order(), "the table's rows follow the steps");
static_assert(detail::addresses_distinct(), "no two call sites share an address");

// Being inline constexpr, these can sit in a header included by several sources without duplicate
// definitions.
inline constexpr CallSite kFirstEmptyLine = at(Step::first_empty_line);
inline constexpr CallSite kSecondEmptyLine = at(Step::second_empty_line);
inline constexpr CallSite kTakeTail = at(Step::take_tail);
inline constexpr CallSite kFindDot = at(Step::find_dot);
inline constexpr CallSite kCutAtDot = at(Step::cut_at_dot);
inline constexpr CallSite kFirstRefusal = at(Step::first_refusal);
inline constexpr CallSite kSecondRefusal = at(Step::second_refusal);
inline constexpr CallSite kRefusalPrompt = at(Step::refusal_prompt);
inline constexpr CallSite kOutputName = at(Step::output_name);
inline constexpr CallSite kInputName = at(Step::input_name);
inline constexpr CallSite kClearOpen = at(Step::clear_open);
inline constexpr CallSite kClearWrite = at(Step::clear_write);
inline constexpr CallSite kClearClose = at(Step::clear_close);
inline constexpr CallSite kClearDelete = at(Step::clear_delete);
// convert_document sets this site twice, for the name check before the old output is cleared and
// for the open itself, so an error from either shows 0x00D9.
inline constexpr CallSite kOpenInput = at(Step::open_input);
inline constexpr CallSite kOpenOutput = at(Step::open_output);
inline constexpr CallSite kEndTest = at(Step::end_test);
inline constexpr CallSite kReadLine = at(Step::read_line);
inline constexpr CallSite kContinuationTest = at(Step::continuation_test);
// Set by both the ordinary join and the fast path, so a failing join reports the same address
// whichever way the line went.
inline constexpr CallSite kJoinContinued = at(Step::join_continued);
inline constexpr CallSite kJoinComplete = at(Step::join_complete);
inline constexpr CallSite kTranslate = at(Step::translate);
// Besides being set before a write, this value is stored in the fast path's log rows for 512-byte
// transfers.
inline constexpr CallSite kWriteLine = at(Step::write_line);
inline constexpr CallSite kEmptyPending = at(Step::empty_pending);
inline constexpr CallSite kCloseAll = at(Step::close_all);
inline constexpr CallSite kClosingMessage = at(Step::closing_message);
inline constexpr CallSite kClosingPrompt = at(Step::closing_prompt);
inline constexpr CallSite kEndOfRunClose = at(Step::end_of_run_close);

}  // namespace korvel::convert::site
