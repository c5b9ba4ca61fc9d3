// Writing lines to a channel.

#include <algorithm>
#include <cstring>

#include "files/channel_table.hpp"
#include "files/line_scan.hpp"
#include "files/text_files.hpp"
#include "files/transfer.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"

namespace korvel::files {
namespace {

constexpr unsigned char kLineEnd[] = {kCr, kLf};

ChannelRecord& writing_channel(int channel) {
    ChannelRecord* record = find_channel(channel);
    if (record == nullptr) errors::raise_error(errors::kBadFileNameOrNumber);
    if (record->mode == Mode::reading) errors::raise_error(errors::kBadFileMode);
    return *record;
}

// Bytes into the buffer of a document on disk. A byte that arrives while
// the buffer is full has it written first; when the buffer has just been
// emptied and a whole block or more of the text remains, that goes out in
// one call without passing through the buffer.
void put_on_disk(ChannelRecord& record, const unsigned char* bytes, std::size_t n) {
    while (n > 0) {
        if (record.position == kHostBlock) {
            flush_buffer(record);
            if (n >= kHostBlock) {
                write_out(record, bytes, n);
                return;
            }
        }
        const std::size_t part = std::min(n, kHostBlock - record.position);
        std::memcpy(record.buffer.get() + record.position, bytes, part);
        record.position += part;
        bytes += part;
        n -= part;
    }
}

// Bytes for a character device: byte 26 is left out.
void put_on_device(ChannelRecord& record, const unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] == kEndOfFileMark) continue;
        if (record.position == kHostBlock) flush_buffer(record);
        record.buffer[record.position++] = bytes[i];
    }
}

}  // namespace

void write_line(int channel, strings::StrArg text) {
    ChannelRecord& record = writing_channel(channel);
    const unsigned char* bytes = text.data();
    const auto n = static_cast<std::size_t>(text.length());
    if (record.character_device) {
        // A device gets every line as soon as it is written.
        put_on_device(record, bytes, n);
        put_on_device(record, kLineEnd, sizeof kLineEnd);
        flush_buffer(record);
    } else if (n + sizeof kLineEnd <= kHostBlock - record.position) {
        unsigned char* to = record.buffer.get() + record.position;
        if (n > 0) std::memcpy(to, bytes, n);
        to[n] = kCr;
        to[n + 1] = kLf;
        record.position += n + sizeof kLineEnd;
    } else {
        put_on_disk(record, bytes, n);
        put_on_disk(record, kLineEnd, sizeof kLineEnd);
    }
    text.consume();
}

}  // namespace korvel::files
