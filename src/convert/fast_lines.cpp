#include "convert/fast_lines.hpp"

#include <cstddef>
#include <cstring>

#include "strings/string_store.hpp"
#include "convert/call_sites.hpp"
#include "convert/continuation.hpp"
#include "convert/symbol_table.hpp"
#include "convert/translate_symbols.hpp"
#include "errors/call_site.hpp"
#include "files/channel_table.hpp"
#include "files/line_gather.hpp"
#include "files/line_scan.hpp"
#include "files/transfer.hpp"

namespace korvel::convert {
namespace {

using files::ChannelRecord;
using strings::kStringLimit;
using strings::string_cost;

// The room read_line asks for a line of `length` bytes (1 or more): a line
// of one piece is built once; a longer one has its last join made with a
// closing NUL while the pieces joined before it are live.
constexpr int read_demand(int length) {
    const int joined = files::kPiece * ((length - 1) / files::kPiece);
    return joined == 0 ? string_cost(length) : string_cost(length + 1) + string_cost(joined);
}

// The longest line read_line gives (one more is error 5).
constexpr int kLongestLine = kStringLimit - 1;

// What the scan of a line found.
struct ScannedLine {
    const unsigned char* end = nullptr;  // its CR; nullptr: not a common line
    long written = 0;                    // translated bytes put at the output place
    int first_replacement = 0;           // 1-based position of the first escape replaced, 0 for none
};

// The scan of a line when nothing is pending: one pass that finds its end
// and, on the way, copies the line translated to the output place (of
// `room` bytes), in case it turns out complete.
ScannedLine scan_translating(const unsigned char* at, const unsigned char* end, unsigned char* to, std::size_t room) {
    ScannedLine line;
    const unsigned char* copied = at;
    const unsigned char* search = at;
    unsigned char* out = to;
    unsigned char* const out_end = to + room;
    for (;;) {
        const unsigned char* found = files::find_line_or_escape_byte(search, end);
        if (found == end) return {};
        if (*found != files::kEscapeMark) {
            if (*found != files::kCr) return {};
            const auto rest = static_cast<std::size_t>(found - copied);
            if (rest > static_cast<std::size_t>(out_end - out)) return {};
            std::memcpy(out, copied, rest);
            line.end = found;
            line.written = (out - to) + static_cast<long>(rest);
            return line;
        }
        if (end - found < kEscapeLength) return {};  // its code may lie beyond the buffer
        const std::uint8_t byte = symbol_byte(found + 1);
        if (byte == 0) {
            search = found + 1;
            continue;
        }
        const auto before = static_cast<std::size_t>(found - copied);
        if (before >= static_cast<std::size_t>(out_end - out)) return {};
        if (line.first_replacement == 0) line.first_replacement = static_cast<int>(out - to + static_cast<long>(before)) + 1;
        std::memcpy(out, copied, before);
        out += before;
        *out++ = byte;
        copied = search = found + kEscapeLength;
    }
}

}  // namespace

void convert_fast_lines(ConverterState& state, int input, int output) {
    ChannelRecord* in = files::find_channel(input);
    ChannelRecord* out = files::find_channel(output);
    if (in == nullptr || out == nullptr || in->mode != files::Mode::reading || out->mode == files::Mode::reading ||
        in->character_device || out->character_device) {
        return;
    }
    strings::Str& pending = state.pending_line;
    // The free room there would be with neither the line read nor the
    // pending line live; nothing else in the store changes on this way.
    int pending_length = pending.length();
    int line_room = string_cost(state.line.length()) + state.line_room.held();
    const int base = strings::store_free_room() + line_room + string_cost(pending_length);

    for (;;) {
        // The loop's end-of-file test, with the real call at a refill.
        if (in->position == in->bytes_held || in->buffer[in->position] == files::kEndOfFileMark) {
            errors::set_call_site(site::kEndTest);
            if (!files::byte_ready(*in)) return;
        }
        std::size_t room = 0;
        unsigned char* place = files::fast_line_place(*out, room);
        if (place == nullptr) return;
        const unsigned char* at = in->buffer.get() + in->position;
        const unsigned char* end = in->buffer.get() + in->bytes_held;

        ScannedLine line;
        if (pending_length == 0) {
            line = scan_translating(at, end, place, room);
        } else {
            line.end = files::find_line_byte(at, end);
            if (line.end == end || *line.end != files::kCr) line.end = nullptr;
        }
        if (line.end == nullptr || line.end + 1 == end) return;  // the byte after the CR is not read yet
        if (line.end - at > kLongestLine) return;
        const int length = static_cast<int>(line.end - at);

        // read_line, while the line read before is live; then the
        // continuation test.
        if (length > 0 && read_demand(length) > base - string_cost(pending_length) - line_room) return;
        const int length_cost = string_cost(length);
        const int after_read = base - string_cost(pending_length) - length_cost;
        if (length > 0 && 2 * string_cost(1) > after_read) return;

        if (length > 0 && line.end[-1] == kContinuationMark) {
            // pending = concat(pending, left_part(line, length - 1)).
            const int kept = length - 1;
            const int left = string_cost(kept);
            if (left > after_read || pending_length + kept > kStringLimit ||
                left + string_cost(pending_length + kept) > after_read) {
                return;
            }
            errors::set_call_site(site::kJoinContinued);
            pending.append_accounted(at, kept);
            pending_length += kept;
            state.continued = 1;
        } else {
            // pending = concat(pending, line) (a copy of the line when
            // nothing is pending); translated; written; emptied.
            const int total = pending_length + length;
            if (total > kStringLimit || string_cost(total) > after_read) return;
            const int translating = base - string_cost(total) - length_cost;
            if (pending_length == 0) {
                if (length > 0 && (detail::kPatternPeak > translating ||
                                   (line.first_replacement > 0 &&
                                    detail::replacement_peak(line.first_replacement, length) > translating))) {
                    return;
                }
            } else {
                if (static_cast<std::size_t>(total) > room) return;
                errors::set_call_site(site::kJoinComplete);
                pending.append_accounted(at, length);
                line.written = translate_into(pending.data(), total, place, translating);
                if (line.written < 0) {
                    pending.cut_to(pending_length);
                    return;
                }
                pending.release();
                pending_length = 0;
            }
            files::finish_line(*out, static_cast<std::size_t>(line.written), site::kWriteLine);
            state.continued = 0;
        }
        // The line read stays live until the next read replaces it.
        if (!state.line.empty()) state.line.release();
        state.line_room.replace_unchecked(length);
        line_room = length_cost;
        in->position = static_cast<std::size_t>(line.end - in->buffer.get()) + (line.end[1] == files::kLf ? 2 : 1);
    }
}

}  // namespace korvel::convert
