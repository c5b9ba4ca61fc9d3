#include "files/transfer.hpp"

#include "files/channel_table.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "files/refusals.hpp"
#include "platform/platform.hpp"

namespace korvel::files {

bool refill_buffer(ChannelRecord& record) {
    const std::size_t asked = record.character_device ? kDeviceBuffer : kHostBlock;
    const platform::HostReply got = platform::files().read(record.handle, record.buffer.get(), asked);
    if (!got.ok()) errors::raise_error(transfer_error(got, record.character_device));
    record.position = 0;
    record.bytes_held = static_cast<std::size_t>(got.value);
    if (record.bytes_held == 0) {
        record.data_available = false;
        return false;
    }
    if (!record.character_device) mark_line_bytes(record.buffer.get(), record.bytes_held, record.marks.get());
    return true;
}

void write_out(ChannelRecord& record, const unsigned char* bytes, std::size_t n) {
    const platform::HostReply put = platform::files().write(record.handle, bytes, n);
    if (!put.ok()) errors::raise_error(transfer_error(put, record.character_device));
    if (static_cast<std::size_t>(put.value) == n) return;
    // The disk took what it could: that stays, and nothing more is added.
    const int number = record.character_device ? errors::kDeviceIoError : errors::kDiskFull;
    release_channel(record.channel);
    errors::raise_error(number);
}

void flush_buffer(ChannelRecord& record) {
    if (record.position == 0) return;
    write_out(record, record.buffer.get(), record.position);
    record.position = 0;
}

}  // namespace korvel::files
