// Reading lines from a channel.

#include <algorithm>
#include <string_view>

#include "files/channel_table.hpp"
#include "files/line_gather.hpp"
#include "files/line_scan.hpp"
#include "files/text_files.hpp"
#include "files/transfer.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"

namespace korvel::files {
namespace {

ChannelRecord& reading_channel(int channel) {
    ChannelRecord* record = find_channel(channel);
    if (record == nullptr) errors::raise_error(errors::kBadFileNameOrNumber);
    if (record->mode != Mode::reading) errors::raise_error(errors::kBadFileMode);
    return *record;
}

std::string_view as_text(const unsigned char* bytes, std::size_t n) {
    return std::string_view(reinterpret_cast<const char*>(bytes), n);
}

// Where the common line ends: a line of one piece, whole in the buffer,
// ended by CR (with the byte after it in the buffer too) or by a byte 26,
// holding no LF or NUL. Its length, or -1 when the next line is not of that
// kind.
long common_line_length(const ChannelRecord& record) {
    if (record.character_device) return -1;  // a device hands out one byte at a time
    const unsigned char* bytes = record.buffer.get() + record.position;
    const std::size_t held = record.bytes_held - record.position;
    const std::size_t looked = std::min(held, static_cast<std::size_t>(kPiece) + 1);
    const auto at = static_cast<std::size_t>(find_line_byte(bytes, bytes + looked) - bytes);
    if (at == looked) return -1;
    if (bytes[at] == kCr && at + 1 < held) return static_cast<long>(at);
    if (bytes[at] == kEndOfFileMark) return static_cast<long>(at);
    return -1;
}

}  // namespace

bool at_end_of_file(int channel) { return !byte_ready(reading_channel(channel)); }

strings::Str read_line(int channel) {
    ChannelRecord& record = reading_channel(channel);
    if (!byte_ready(record)) errors::raise_error(errors::kInputPastEndOfFile);
    const long common = common_line_length(record);
    if (common >= 0) {
        const unsigned char* bytes = record.buffer.get() + record.position;
        const auto length = static_cast<std::size_t>(common);
        strings::Str line = strings::Str::from(as_text(bytes, length));
        if (bytes[length] == kCr) {
            record.position += length + (bytes[length + 1] == kLf ? 2 : 1);
        } else {
            record.position += length;  // the byte 26 stays unread
            record.data_available = false;
        }
        return line;
    }

    const bool end_mark = !record.character_device;
    LineGather line;
    bool after_lf = false;  // the last byte stored in this line is an LF
    while (byte_ready(record)) {
        const unsigned char* bytes = record.buffer.get() + record.position;
        const std::size_t run =
            end_mark ? static_cast<std::size_t>(
                           find_line_byte(bytes, record.buffer.get() + record.bytes_held) - bytes)
                     : (is_line_byte(bytes[0], false) ? 0 : 1);  // a device's buffer holds one byte
        if (run > 0) {
            line.add(bytes, run);
            record.position += run;
            after_lf = false;
            continue;
        }
        const unsigned char byte = bytes[0];
        ++record.position;
        if (byte == kNul) continue;  // dropped
        if (byte == kLf || after_lf) {
            // An LF is stored, and so is a CR right after one.
            line.add(byte);
            after_lf = byte == kLf;
            continue;
        }
        // A CR ends the line; an LF right after it goes with it.
        if (byte_ready(record) && record.buffer[record.position] == kLf) ++record.position;
        break;
    }
    return line.finish();
}

}  // namespace korvel::files
