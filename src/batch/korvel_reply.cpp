/*
 * One pass over the text, freed of CRs, fills three optional views, and the choice among them
 * waits until every line is seen. The views point into the local text, so the chosen one is copied
 * into the Reply's own string before the function returns. A later created line replaces an
 * earlier one, while the report and the first line keep their first find.
 */
#include "batch/korvel_reply.hpp"

#include <optional>

namespace korvel::batch {
namespace {

constexpr std::string_view kCreatedHead = "File ";
constexpr std::string_view kCreatedTail = " created";
constexpr std::string_view kReportMark = " in module KORVEL ";

}  // namespace

Reply read_reply(std::string_view output, int status, std::string_view shown_directory) {
    std::string text;
    text.reserve(output.size());
    for (char c : output) {
        if (c != '\r') text += c;
    }

    std::optional<std::string_view> created;
    std::optional<std::string_view> report;
    std::optional<std::string_view> first_line;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The line must be longer than the 13 bytes of head and tail, so the name is never empty:
        // "File A5.MTH created" has 19 bytes and leaves the 6 of "A5.MTH".
        if (line.size() > kCreatedHead.size() + kCreatedTail.size() && line.starts_with(kCreatedHead) &&
            line.ends_with(kCreatedTail)) {
            created = line.substr(kCreatedHead.size(), line.size() - kCreatedHead.size() - kCreatedTail.size());
        }
        if (!report) {
            const std::size_t mark = line.find(kReportMark);
            if (mark != std::string_view::npos) report = line.substr(0, mark);
        }
        if (!first_line && !line.empty()) first_line = line;
    }

    if (status == 0 && created) return Reply{true, "converted to " + std::string(shown_directory) + std::string(*created)};
    // A line that begins with the mark gives an empty report, which falls through to the first
    // line.
    if (report && !report->empty()) return Reply{false, std::string(*report)};
    if (first_line) return Reply{false, std::string(*first_line)};
    return Reply{false, "korvel ended with exit status " + std::to_string(status)};
}

}  // namespace korvel::batch
