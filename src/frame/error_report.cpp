/*
 * Builds the report for a run-time error as one string, then sends it to the console byte by byte.
 */
#include "frame/error_report.hpp"

#include "console/console_output.hpp"
#include "errors/message_table.hpp"

namespace korvel::frame {

using errors::error_text;

namespace {

// Takes the four low nibbles from the highest down, so leading zeros stay: 0x0F2C gives 0, F, 2, C
// at shifts 12, 8, 4, 0.
void append_hex4(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string error_report(const RunError& error) {
    std::string report = "\r\n";
    report += error_text(error.number);
    report += " in ";
    report += "module ";
    report += kModuleNameField;
    report += " at address ";
    append_hex4(report, error.site.segment);
    report += ':';
    append_hex4(report, error.site.offset);
    report += "\r\n";
    return report;
}

void write_error_report(const RunError& error) {
    // One character at a time, unbuffered.
    const std::string report = error_report(error);
    for (char c : report) console::write_direct(std::string_view(&c, 1));
}

}  // namespace korvel::frame
