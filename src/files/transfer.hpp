#pragma once
// Moving bytes between a channel's buffer and the system.

#include <cstddef>

#include "files/channel_record.hpp"
#include "files/line_scan.hpp"
#include "files/refusals.hpp"

namespace korvel::files {

// Fills the buffer of a reading channel again: false at the end (a read of
// no bytes), which clears the data-available flag for good.
bool refill_buffer(ChannelRecord& record);

// Whether a byte of a reading channel is there to hand out, filling the
// buffer when every byte held was handed out. The end (a read of no bytes,
// or a byte 26 on a document on disk, which stays unread) clears the
// data-available flag for good; after it no call is made.
inline bool byte_ready(ChannelRecord& record) {
    if (!record.data_available) return false;
    if (record.position == record.bytes_held && !refill_buffer(record)) return false;
    if (!record.character_device && record.buffer[record.position] == kEndOfFileMark) {
        record.data_available = false;
        return false;
    }
    return true;
}

// Writes bytes of an appending or writing channel. When the system takes
// fewer than all of them, the channel is closed and released and the run
// ends with 61 (57 on a character device).
void write_out(ChannelRecord& record, const unsigned char* bytes, std::size_t n);

// Writes the bytes waiting in the buffer and empties it.
void flush_buffer(ChannelRecord& record);

}  // namespace korvel::files
