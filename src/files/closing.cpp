// Closing every channel.

#include "files/channel_table.hpp"
#include "files/refusals.hpp"
#include "files/text_files.hpp"
#include "files/transfer.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "platform/platform.hpp"

namespace korvel::files {
namespace {

// Writes out what waits, moves the file pointer to the end and closes (a
// withheld channel writes nothing). On every way out the channel is closed
// and released.
void close_channel(ChannelRecord& record) {
    ChannelGuard release(record.channel);
    platform::FileSystem& fs = platform::files();
    if (record.mode != Mode::reading && !record.character_device && !record.withheld) {
        flush_buffer(record);
        const platform::HostReply end = fs.seek(record.handle, 0, platform::From::end);
        if (!end.ok()) errors::raise_error(transfer_error(end, false));
    }
    const int handle = record.handle;
    record.handle = -1;  // let go of, whatever the close answers
    const platform::HostReply closed = fs.close(handle);
    if (!closed.ok()) errors::raise_error(transfer_error(closed, record.character_device));
}

}  // namespace

void close_all_channels() {
    for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
        if (ChannelRecord* record = find_channel(channel)) close_channel(*record);
    }
}

}  // namespace korvel::files
