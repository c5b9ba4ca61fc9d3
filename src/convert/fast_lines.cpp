#include "convert/fast_lines.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "strings/string_store.hpp"
#include "convert/byte_runs.hpp"
#include "convert/call_sites.hpp"
#include "convert/continuation.hpp"
#include "convert/line_pass.hpp"
#include "convert/symbol_table.hpp"
#include "convert/translate_symbols.hpp"
#include "errors/call_site.hpp"
#include "files/line_gather.hpp"
#include "files/line_scan.hpp"
#include "files/line_window.hpp"

namespace korvel::convert {
namespace {

using files::LineWindow;
using strings::kStringLimit;
using strings::string_cost;

// The longest line read_line gives (one more is error 5).
constexpr int kLongestLine = kStringLimit - 1;

// A string's largest block: a line of a run is scanned within the room
// that the pending line's block can have behind it.
constexpr int kLargestBlock = strings::block_capacity(strings::detail::kSizeClasses - 1);

// The accounting of the line read, kept as a number while lines go the fast
// way and given to the store when the way is left (however it is left).
class LineRoom {
public:
    explicit LineRoom(ConverterState& state) : state_(state) {
        // The line variable's bytes are never read again: its room is held
        // in its place, which the store counts the same. (The hold is empty
        // while the variable holds a line: it holds only a line whose bytes
        // went on to the pending line.)
        if (!state.line.empty()) {
            const int length = state.line.length();
            state.line.release();
            state.line_room.replace_unchecked(length);
        }
        cost_ = state.line_room.held();
    }
    ~LineRoom() {
        if (length_ >= 0) state_.line_room.replace_unchecked(length_);
    }
    LineRoom(const LineRoom&) = delete;
    LineRoom& operator=(const LineRoom&) = delete;
    int cost() const { return cost_; }
    void read(int length) {
        length_ = length;
        cost_ = string_cost(length);
    }

private:
    ConverterState& state_;
    int cost_ = 0;
    int length_ = -1;  // the last line taken, -1 for none
};

// Everything the fast way keeps while it goes.
struct FastWay {
    ConverterState& state;
    LineWindow& w;
    LineRoom& line_room;
    int pending_length;
    // The free room there would be with neither the line read nor the
    // pending line live; nothing else in the store changes on this way.
    int base;
    // A line whose length and the pending line's together are at most
    // `sure_length`, with the line before it holding at most `sure_room`,
    // passes every demand. (Each string's room is at most its length + 3.
    // All that reading, the continuation test, a join, the translation's
    // patterns and replacements hold at once comes to at most 5 times the
    // pending line joined, + 27; reading holds at most twice that, + 11,
    // beside the line before.)
    int sure_length;
    int sure_room;
    long lines = 0;

    ~FastWay() {
        files::put_back(w);
        detail::g_lines_taken_fast += lines;
    }

    // The line at the window's read position, ending at `end` (its CR), is
    // taken: the next line follows its line end.
    void taken(const unsigned char* end, int length) {
        ++lines;
        line_room.read(length);
        w.read = static_cast<std::size_t>(end - w.input) + (end[1] == files::kLf ? 2 : 1);
    }
};

// --- The lines that cannot fail: one pass -----------------------------

// The open run a pass left, its lines [from, to) of the input buffer, joined
// into the pending line as the general way would have joined them.
void keep_open_run(FastWay& way, const unsigned char* from, const unsigned char* to) {
    errors::set_call_site(site::kJoinContinued);
    while (from < to) {
        const auto* end = static_cast<const unsigned char*>(std::memchr(from, files::kCr, static_cast<std::size_t>(to - from)));
        const auto kept = static_cast<int>(end - from) - 1;  // without its mark
        way.state.pending_line.append_accounted(from, kept);
        way.pending_length += kept;
        from = end + (end[1] == files::kLf ? 2 : 1);
    }
}

// Lines the pass takes, as many as it can; false when it took none.
bool take_sure_lines(FastWay& way) {
    LinePass pass;
    pass.window = &way.w;
    pass.sure_length = way.sure_length;
    run_line_pass(pass);
    if (pass.lines == 0) return false;
    way.lines += pass.lines;
    way.line_room.read(pass.last_length);
    const bool open = pass.run_start != way.w.read;
    if (open) keep_open_run(way, way.w.input + pass.run_start, way.w.input + way.w.read);
    way.state.continued = open ? 1 : 0;
    files::publish_lines(way.w);
    return true;
}

// --- Any other common line: one at a time -------------------------------

// What the scan of a line found.
struct ScannedLine {
    const unsigned char* end = nullptr;  // its CR; nullptr: not a common line
    unsigned char* out = nullptr;        // the end of its translation at the output place
    int first_replacement = 0;           // 1-based position of the first escape replaced, 0 for none
};

// The scan of a line when nothing is pending: one pass that finds its end
// and on the way copies the line, translated, to the output place `to` (up
// to `out_end`), in case it turns out complete.
ScannedLine scan_translating(const unsigned char* in, const unsigned char* in_end, unsigned char* const to,
                             const unsigned char* out_end) {
    ScannedLine line;
    unsigned char* out = to;
    for (;;) {
        copy_to_line_or_escape_byte(in, in_end, out, out_end);
        if (in == in_end) return {};
        const unsigned char byte = *in;
        if (byte == files::kCr) {
            line.end = in;
            line.out = out;
            return line;
        }
        if (out == out_end || byte == files::kLf || byte == files::kNul || byte == files::kEndOfFileMark) return {};
        if (byte == kEscapeByte) {
            if (in_end - in < kEscapeLength) return {};  // its code may lie beyond the buffer
            if (const std::uint8_t symbol = symbol_byte(in + 1)) {
                if (line.first_replacement == 0) line.first_replacement = static_cast<int>(out - to) + 1;
                *out++ = symbol;
                in += kEscapeLength;
                continue;
            }
        }
        *out++ = byte;  // an ordinary byte after all
        ++in;
    }
}

// The scan of a line of a run: copies it to `to` up to its CR, which it
// gives, or nullptr when the line holds an LF, a NUL or a byte 26, or has
// no CR before `in_end`.
const unsigned char* scan_copying(const unsigned char* in, const unsigned char* in_end, unsigned char* to) {
    unsigned char* out = to;
    unsigned char* const out_end = to + (in_end - in);
    for (;;) {
        copy_to_line_byte(in, in_end, out, out_end);
        if (in == in_end) return nullptr;
        const unsigned char byte = *in;
        if (byte == files::kCr) return in;
        if (byte == files::kLf || byte == files::kNul || byte == files::kEndOfFileMark) return nullptr;
        *out++ = byte;  // another control byte: no line end
        ++in;
    }
}

// The scan: the next line found whole in the input buffer, translated to the
// output place when nothing is pending, else copied behind the pending line
// (and counted there once the join is known to fit).
ScannedLine scan_line(FastWay& way, unsigned char* place) {
    const unsigned char* const line_start = way.w.input + way.w.read;
    const unsigned char* const end = way.w.input + way.w.held;
    ScannedLine line;
    if (way.pending_length == 0) {
        line = scan_translating(line_start, end, place, files::window_output_end(way.w));
    } else {
        strings::Str& pending = way.state.pending_line;
        const int window = static_cast<int>(std::min<std::ptrdiff_t>(end - line_start, kLargestBlock - way.pending_length));
        if (pending.room_behind() < window) errors::set_call_site(site::kJoinContinued);
        unsigned char* const behind = pending.append_place(window);
        line.end = scan_copying(line_start, line_start + window, behind);
    }
    if (line.end != nullptr && line.end + 1 == end) return {};  // the byte after the CR is not read yet
    return line;
}

// The demands of reading the line and of its continuation test: the free
// room left once the line is read, or -1 when a demand could fail.
int reading_demands(const FastWay& way, int length) {
    if (length > kLongestLine) return -1;
    const int pending_cost = string_cost(way.pending_length);
    const int after_read = way.base - pending_cost - string_cost(length);
    if (length > 0 && files::read_demand(length) > way.base - pending_cost - way.line_room.cost()) return -1;
    if (length > 0 && 2 * string_cost(1) > after_read) return -1;
    return after_read;
}

// The demands of pending = concat(pending, left_part(line, kept)).
bool join_fits(const FastWay& way, int kept, int after_read) {
    return way.pending_length + kept <= kStringLimit && string_cost(kept) + string_cost(way.pending_length + kept) <= after_read;
}

// The demands of pending = concat(pending, line) and of its translation,
// for a line translated by its scan: the free room while the translation
// runs, or -1 when a demand could fail.
int translation_room(const FastWay& way, int length, int after_read) {
    const int total = way.pending_length + length;
    if (total > kStringLimit || string_cost(total) > after_read) return -1;
    return way.base - string_cost(total) - string_cost(length);
}

// One line the careful way: false when it is not a common line or one of
// its demands could fail (the general way then takes it).
bool take_one_line(FastWay& way) {
    LineWindow& w = way.w;
    unsigned char* const place = w.output + w.written;
    ScannedLine line = scan_line(way, place);
    if (line.end == nullptr) return false;
    const auto length = static_cast<int>(line.end - (w.input + w.read));  // within the buffer
    const bool continued = length > 0 && line.end[-1] == kContinuationMark;
    const bool sure = way.pending_length + length <= way.sure_length && way.line_room.cost() <= way.sure_room;
    const int after_read = sure ? strings::kStoreSize : reading_demands(way, length);
    if (after_read < 0) return false;
    strings::Str& pending = way.state.pending_line;

    if (continued) {
        // pending = concat(pending, left_part(line, length - 1)): the first
        // line of a run is copied from the input buffer, a later one was
        // copied behind the pending line by its scan.
        const int kept = length - 1;
        if (!sure && !join_fits(way, kept, after_read)) return false;
        if (way.pending_length == 0) {
            errors::set_call_site(site::kJoinContinued);
            pending.append_accounted(w.input + w.read, kept);
        } else {
            pending.extend_accounted(kept);
        }
        way.pending_length += kept;
        way.state.continued = 1;
        way.taken(line.end, length);
        return true;
    }

    // pending = concat(pending, line) (a copy of the line when nothing is
    // pending); then the translation.
    const int total = way.pending_length + length;
    const int translating = sure ? strings::kStoreSize : translation_room(way, length, after_read);
    if (translating < 0) return false;
    if (way.pending_length == 0) {
        if (!sure && total > 0 &&
            (detail::kPatternPeak > translating ||
             (line.first_replacement > 0 && detail::replacement_peak(line.first_replacement, total) > translating))) {
            return false;
        }
    } else {
        const unsigned char* const output_end = files::window_output_end(w);
        if (total > output_end - place) return false;
        pending.extend_accounted(length);
        const long translated = translate_into(pending.data(), total, place, output_end, translating);
        if (translated < 0) {
            pending.cut_to(way.pending_length);
            return false;
        }
        line.out = place + translated;
        pending.release();  // joined, translated, written and emptied
        way.pending_length = 0;
    }

    // write_line, and the line made visible to an ending signal.
    files::commit_lines(*w.out, w.transfers, static_cast<std::size_t>(line.out - place), site::kWriteLine);
    line.out[0] = files::kCr;
    line.out[1] = files::kLf;
    w.written += static_cast<std::size_t>(line.out - place) + 2;
    files::publish_lines(w);
    way.state.continued = 0;
    // The line read stays live until the next read replaces it.
    way.taken(line.end, length);
    return true;
}

}  // namespace

void convert_fast_lines(ConverterState& state, int input, int output) {
    LineWindow w;
    if (!files::open_window(input, output, w)) return;
    LineRoom line_room(state);
    const int pending_length = state.pending_line.length();
    const int base = strings::store_free_room() + line_room.cost() + string_cost(pending_length);
    const int sure_length = std::min(kLongestLine, (base - 27) / 5);
    FastWay way{state, w, line_room, pending_length, base, sure_length, base - 2 * std::max(sure_length, 0) - 11};
    for (;;) {
        // The loop's end-of-file test (the real one at a refill); room for
        // the line and a row for its 512-byte transfer.
        if (!files::window_byte_ready(w, site::kEndTest)) return;
        if (files::free_log_rows(w) <= 0 || w.written + 2 > files::kHostBlock) return;
        if (way.pending_length == 0 && line_room.cost() <= way.sure_room && take_sure_lines(way)) continue;
        if (!take_one_line(way)) return;
    }
}

}  // namespace korvel::convert
