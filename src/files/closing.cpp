// Closing every channel.

#include "files/channel_table.hpp"
#include "files/refusals.hpp"
#include "files/text_files.hpp"
#include "files/transfer.hpp"
#include "frame/error_numbers.hpp"
#include "frame/raise.hpp"
#include "platform/platform.hpp"

namespace korvel::files {
namespace {

// Writes out what waits, moves the file pointer to the end and closes. On
// every way out the channel is closed and released.
void close_channel(ChannelRecord& record) {
    ChannelGuard release(record.channel);
    platform::FileSystem& fs = platform::files();
    if (record.mode != Mode::reading && !record.character_device) {
        flush_buffer(record);
        const platform::Answer end = fs.seek(record.handle, 0, platform::From::end);
        if (!end.ok()) raise_refused_transfer(refusal_of(end, Call::seek), false);
    }
    const int handle = record.handle;
    record.handle = -1;  // let go of, whatever the close answers
    const platform::Answer closed = fs.close(handle);
    if (!closed.ok()) raise_refused_transfer(refusal_of(closed, Call::close), record.character_device);
}

}  // namespace

void close_all_channels() {
    for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
        if (ChannelRecord* record = find_channel(channel)) close_channel(*record);
    }
}

}  // namespace korvel::files
