#include "files/transfer.hpp"

#include "files/channel_table.hpp"
#include "frame/error_numbers.hpp"
#include "frame/raise.hpp"
#include "platform/platform.hpp"

namespace korvel::files {

void raise_refused_transfer(const Refusal& refusal, bool character_device) {
    if (character_device) frame::raise_error(errors::kDeviceIoError);
    frame::raise_error(refusal.sharing_or_lock() ? errors::kPermissionDenied : errors::kPathFileAccessError);
}

bool refill_buffer(ChannelRecord& record) {
    const std::size_t asked = record.character_device ? kDeviceBuffer : kHostBlock;
    const platform::Answer got = platform::files().read(record.handle, record.buffer.get(), asked);
    if (!got.ok()) raise_refused_transfer(refusal_of(got, Call::read), record.character_device);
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
    const platform::Answer put = platform::files().write(record.handle, bytes, n);
    if (put.ok() && static_cast<std::size_t>(put.value) == n) return;
    if (!put.ok()) {
        const Refusal refusal = refusal_of(put, Call::write);
        if (!refusal.disk_full) raise_refused_transfer(refusal, record.character_device);
    }
    // The disk took what it could: that stays, and nothing more is added.
    const int number = record.character_device ? errors::kDeviceIoError : errors::kDiskFull;
    release_channel(record.channel);
    frame::raise_error(number);
}

void flush_buffer(ChannelRecord& record) {
    if (record.position == 0) return;
    write_out(record, record.buffer.get(), record.position);
    record.position = 0;
}

}  // namespace korvel::files
