// Writing lines to a channel.

#include <cstring>

#include "files/channel_table.hpp"
#include "files/line_scan.hpp"
#include "files/text_files.hpp"
#include "files/transfer.hpp"
#include "errors/call_site.hpp"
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

// A line for a document on disk: into the buffer, behind what waits there
// (written out first when the line does not fit).
void put_on_disk(ChannelRecord& record, const unsigned char* bytes, std::size_t n, errors::CallSite site) {
    if (unsigned char* place = line_place(record, n, site)) {
        if (n > 0) std::memcpy(place, bytes, n);
        finish_line(record, n, site);
        return;
    }
    model_line(record, n, site);
    if (record.model->disk_full) return;  // nothing more reaches the disk
    put_long_line(record, bytes, n);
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
    if (record.withheld) {
        text.consume();  // a document this run did not create gets no byte
        return;
    }
    const unsigned char* bytes = text.data();
    const auto n = static_cast<std::size_t>(text.length());
    if (record.character_device) {
        // A device gets every line as soon as it is written.
        put_on_device(record, bytes, n);
        put_on_device(record, kLineEnd, sizeof kLineEnd);
        flush_buffer(record);
    } else {
        put_on_disk(record, bytes, n, errors::current_call_site());
    }
    text.consume();
}

}  // namespace korvel::files
