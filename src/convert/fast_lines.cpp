#include "convert/fast_lines.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "strings/string_store.hpp"
#include "convert/byte_runs.hpp"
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

// A string's largest block: a line of a run is scanned within the room
// that the pending line's block can have behind it.
constexpr int kLargestBlock = strings::block_capacity(strings::detail::kSizeClasses - 1);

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

// pending = concat(pending, left_part(line, kept)), its demands met: the
// first line of a run is copied from the input buffer, a later one was
// copied behind the pending line by its scan.
inline void join_continued(ConverterState& state, const unsigned char* line, int kept, int& pending_length) {
    if (pending_length == 0) {
        errors::set_call_site(site::kJoinContinued);
        state.pending_line.append_accounted(line, kept);
    } else {
        state.pending_line.extend_accounted(kept);
    }
    pending_length += kept;
    state.continued = 1;
}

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
    void read(int length, int cost) {
        length_ = length;
        cost_ = cost;
    }

private:
    ConverterState& state_;
    int cost_ = 0;
    int length_ = -1;  // the last line taken, -1 for none
};

// The two channels' positions and the output's 512-byte transfers, kept in
// locals while lines go the fast way (the bytes stored into the buffers
// would otherwise make the compiler read them again after every store),
// and put back when the way is left, or before a call that reads them.
class Positions {
public:
    Positions(ChannelRecord& in, ChannelRecord& out)
        : in_(in), out_(out), model_(*out.model), read(in.position), written(out.position), fill(model_.fill),
          transfers(model_.written), calls(model_.calls) {}
    ~Positions() { put_back(); }
    Positions(const Positions&) = delete;
    Positions& operator=(const Positions&) = delete;
    void put_back() {
        in_.position = read;
        out_.position = written;
        model_.fill = fill;
        model_.written = transfers;
        model_.calls = calls;
    }
    void take_again() {
        read = in_.position;
        written = out_.position;
        fill = model_.fill;
        transfers = model_.written;
        calls = model_.calls;
    }

private:
    ChannelRecord& in_;
    ChannelRecord& out_;
    files::TransferModel& model_;

public:
    std::size_t read;       // the input's next byte
    std::size_t written;    // the bytes waiting in the output's buffer
    int fill;               // the 512-byte transfers: bytes in their buffer,
    long long transfers;    // the stream bytes their calls took,
    int calls;              // and the rows of their log
};

}  // namespace

void convert_fast_lines(ConverterState& state, int input, int output) {
    ChannelRecord* in = files::find_channel(input);
    ChannelRecord* out = files::find_channel(output);
    if (in == nullptr || out == nullptr || in->mode != files::Mode::reading || out->mode == files::Mode::reading ||
        in->character_device || out->character_device) {
        return;
    }
    if (out->model == nullptr) files::start_writing(*out);  // as the first write_line would
    if (out->model->disk_full) return;
    strings::Str& pending = state.pending_line;
    LineRoom line_room(state);
    // The free room there would be with neither the line read nor the
    // pending line live; nothing else in the store changes on this way.
    int pending_length = pending.length();
    const int base = strings::store_free_room() + line_room.cost() + string_cost(pending_length);
    // A line whose length and the pending line's together are at most
    // `sure_length`, with the line before it holding at most `sure_room`,
    // passes every demand. (Each string's room is at most its length + 3.
    // All that reading, the continuation test, a join, the translation's
    // patterns and replacements hold at once comes to at most 5 times the
    // pending line joined, + 27; reading holds at most twice that, + 11,
    // beside the line before.)
    const int sure_length = std::min(kLongestLine, (base - 27) / 5);
    const int sure_room = base - 2 * std::max(sure_length, 0) - 11;

    files::TransferModel& model = *out->model;
    Positions at(*in, *out);
    const unsigned char* const input_bytes = in->buffer.get();
    unsigned char* const output_bytes = out->buffer.get();
    const unsigned char* const output_end = output_bytes + files::kHostBlock - 2;  // room for CR LF

    struct Tally {
        long lines = 0;
        ~Tally() { detail::g_lines_taken_fast += lines; }
    } tally;
    std::size_t held = in->bytes_held;
    for (;;) {
        // The loop's end-of-file test, with the real call at a refill.
        if (at.read == held || input_bytes[at.read] == files::kEndOfFileMark) {
            at.put_back();
            errors::set_call_site(site::kEndTest);
            const bool ready = files::byte_ready(*in);
            at.take_again();
            held = in->bytes_held;
            if (!ready) return;
        }
        // Room for the line and a row for its 512-byte transfer.
        if (at.calls >= files::kModelRows - 1 || at.written + 2 > files::kHostBlock) return;
        unsigned char* const place = output_bytes + at.written;
        const unsigned char* const line_start = input_bytes + at.read;
        const unsigned char* const end = input_bytes + held;

        ScannedLine line;
        if (pending_length == 0) {
            line = scan_translating(line_start, end, place, output_end);
        } else {
            // A line of a run: copied behind the pending line as it is
            // scanned, and counted there once the join is known to fit.
            const int window = static_cast<int>(std::min<std::ptrdiff_t>(end - line_start, kLargestBlock - pending_length));
            if (pending.room_behind() < window) errors::set_call_site(site::kJoinContinued);
            unsigned char* const behind = pending.append_place(window);
            line.end = scan_copying(line_start, line_start + window, behind);
        }
        if (line.end == nullptr || line.end + 1 == end) return;  // the byte after the CR is not read yet
        const auto length = static_cast<int>(line.end - line_start);  // within the buffer
        const int length_cost = string_cost(length);
        const bool continued = length > 0 && line.end[-1] == kContinuationMark;
        const bool sure = pending_length + length <= sure_length && line_room.cost() <= sure_room;
        int after_read = 0;
        if (!sure) {
            // read_line, while the line read before is live; then the
            // continuation test.
            if (length > kLongestLine) return;
            const int pending_cost = string_cost(pending_length);
            after_read = base - pending_cost - length_cost;
            if (length > 0 && read_demand(length) > base - pending_cost - line_room.cost()) return;
            if (length > 0 && 2 * string_cost(1) > after_read) return;
        }

        if (continued) {
            // pending = concat(pending, left_part(line, length - 1)).
            const int kept = length - 1;
            if (!sure) {
                const int left = string_cost(kept);  // the left part, live while the join is built
                if (pending_length + kept > kStringLimit ||
                    left + string_cost(pending_length + kept) > after_read) {
                    return;
                }
            }
            join_continued(state, line_start, kept, pending_length);
            ++tally.lines;
            line_room.read(length, length_cost);
            at.read = static_cast<std::size_t>(line.end - input_bytes) + (line.end[1] == files::kLf ? 2 : 1);
            continue;
        }

        // pending = concat(pending, line) (a copy of the line when nothing
        // is pending); then the translation.
        const int total = pending_length + length;
        int translating = strings::kStoreSize;  // every demand met
        if (!sure) {
            if (total > kStringLimit || string_cost(total) > after_read) return;
            translating = base - string_cost(total) - length_cost;
        }
        if (pending_length == 0) {
            if (!sure && total > 0 &&
                (detail::kPatternPeak > translating ||
                 (line.first_replacement > 0 && detail::replacement_peak(line.first_replacement, total) > translating))) {
                return;
            }
        } else {
            if (total > output_end - place) return;
            pending.extend_accounted(length);
            const long translated = translate_into(pending.data(), total, place, output_end, translating);
            if (translated < 0) {
                pending.cut_to(pending_length);
                return;
            }
            line.out = place + translated;
        }
        if (pending_length > 0) {
            pending.release();  // joined, translated, written and emptied
            pending_length = 0;
        }

        // write_line: the 512-byte transfers of the line, its CR LF, and the
        // line made visible to an ending signal.
        const auto n = static_cast<std::size_t>(line.out - place);
        if (n + 2 <= static_cast<std::size_t>(files::kTransfer)) {
            at.fill += static_cast<int>(n) + 2;
            if (at.fill > files::kTransfer) {
                at.transfers += files::kTransfer;
                at.fill -= files::kTransfer;
                model.log[static_cast<std::size_t>(at.calls++)] = files::ModelCall{at.transfers, site::kWriteLine};
            }
        } else {
            at.put_back();
            files::model_calls(*out, n, site::kWriteLine);
            at.take_again();
        }
        line.out[0] = files::kCr;
        line.out[1] = files::kLf;
        at.written += n + 2;
        files::publish_committed(output, at.written);
        state.continued = 0;

        // The line read stays live until the next read replaces it.
        ++tally.lines;
        line_room.read(length, length_cost);
        at.read = static_cast<std::size_t>(line.end - input_bytes) + (line.end[1] == files::kLf ? 2 : 1);
    }
}

}  // namespace korvel::convert
