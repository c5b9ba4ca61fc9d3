#pragma once
// Moving bytes between a channel's buffer and the system.

#include <cstddef>

#include "errors/call_site.hpp"
#include "files/channel_record.hpp"
#include "files/line_scan.hpp"
#include "files/refusals.hpp"
#include "files/signal_view.hpp"

namespace korvel::files {

static_assert(kModelRows > static_cast<int>(kHostBlock) / kTransfer + 2, "a host block's calls fit the log");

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

// Writes bytes of a channel directly, not through its buffer. When the
// system takes fewer than all of them, the run ends with 61 where 512-byte
// transfers meet the disk's end (57 on a character device, at once), the
// channel closed and released first.
void write_out(ChannelRecord& record, const unsigned char* bytes, std::size_t n);

// Writes out every byte waiting in the buffer, as closing the channel does:
// a disk whose end is met here ends the run with 61 at the write_line whose
// 512-byte transfer met it, or else here.
void flush_buffer(ChannelRecord& record);

// Writes out, for every channel writing a document on disk, what 512-byte
// transfers would have written by now; so that a full disk is reported
// before an error that those transfers would never have reached. Called
// before any other error is reported while documents are written.
void settle_written_lines();

// --- Lines into the buffer of a document on disk -----------------------

// Makes the record ready for lines: its transfer model, and its buffer
// where an ending signal finds it.
void start_writing(ChannelRecord& record);

// The 512-byte transfers of a line of n bytes and its CR LF, for lines that
// make a write call (or when the disk is known to be full): 61 when that
// call cannot be taken, else the call noted for the line at `site`.
void model_calls(ChannelRecord& record, std::size_t n, errors::CallSite site);

// The 512-byte transfers of a line of n bytes and its CR LF handed to the
// channel of `record`, counted in `count` (the record's own count, or a copy
// a writer keeps while lines go): for a short line, arithmetic (and the row
// of its call when it makes one); for a longer one, the calls worked out
// byte by byte (61 when the disk is known to be full and the line makes a
// call). True when the line took a row of the log.
inline bool commit_lines(ChannelRecord& record, TransferCount& count, std::size_t n, errors::CallSite site) {
    if (n + 2 <= static_cast<std::size_t>(kTransfer)) {
        if (!count_short_line(count, static_cast<int>(n) + 2)) return false;
        record.model->log[static_cast<std::size_t>(count.calls++)] = ModelCall{count.written, site};
        return true;
    }
    const int calls = count.calls;
    record.model->count = count;
    model_calls(record, n, site);
    count = record.model->count;
    return count.calls != calls;
}

// The 512-byte transfers of lines of `bytes` bytes in all, CR LFs among
// them, all from `site` and each of kTransfer bytes at most with its CR LF,
// counted at once as commit_lines counts them one by one: no line crosses
// two transfer boundaries, so each boundary the lines cross takes a row of
// the log (its call ends there), the line that crosses it being the one
// whose call it is. The caller keeps the rows within the log.
inline void commit_short_lines(ChannelRecord& record, TransferCount& count, std::size_t bytes, errors::CallSite site) {
    if (bytes == 0) return;
    const long long filled = count.fill + static_cast<long long>(bytes);
    const long long calls = (filled - 1) / kTransfer;
    for (long long call = 1; call <= calls; ++call) {
        record.model->log[static_cast<std::size_t>(count.calls++)] = ModelCall{count.written + call * kTransfer, site};
    }
    count.written += calls * kTransfer;
    count.fill = static_cast<int>(filled - calls * kTransfer);
}

inline void model_line(ChannelRecord& record, std::size_t n, errors::CallSite site) {
    TransferModel& model = *record.model;
    if (model.disk_full) {
        model_calls(record, n, site);
        return;
    }
    commit_lines(record, model.count, n, site);
}

// write_line's write-out of what waits in the buffer, to make room for a
// line of n bytes: a disk found full here is reported where 512-byte
// transfers met it, or later, at the write_line or the close that makes
// their next call. The write ends at a page boundary of the document when
// the rest of a page and the line fit in the buffer.
void make_room(ChannelRecord& record, std::size_t n);

// Where a line of up to n bytes and its CR LF go in the buffer, making room
// first (raising as make_room does, from `site`); nullptr when the line
// does not go through the buffer: it is longer than the buffer, or the disk
// is full.
inline unsigned char* line_place(ChannelRecord& record, std::size_t n, errors::CallSite site) {
    if (record.model == nullptr) start_writing(record);
    TransferModel& model = *record.model;
    if (n + 2 > kHostBlock - record.position || model.count.calls >= kModelRows - 1 || model.disk_full) {
        if (model.disk_full || n + 2 > kHostBlock) return nullptr;
        errors::set_call_site(site);
        make_room(record, n);
        if (model.disk_full) return nullptr;
    }
    return record.buffer.get() + record.position;
}

// A line longer than the buffer, in the way of 512-byte transfers: its
// bytes fill the buffer, which is written when the next byte finds it
// full; once it was emptied, a whole buffer or more of the text that
// remains goes out in one call.
void put_long_line(ChannelRecord& record, const unsigned char* bytes, std::size_t n);

// The line of n bytes now at line_place's place is complete: its transfers
// are worked out (61 when the disk is known to be full and the line makes a
// write call), CR LF follows it and an ending signal would write it out.
inline void finish_line(ChannelRecord& record, std::size_t n, errors::CallSite site) {
    model_line(record, n, site);
    if (record.model->disk_full) return;  // nothing more reaches the disk
    unsigned char* end = record.buffer.get() + record.position + n;
    end[0] = kCr;
    end[1] = kLf;
    record.position += n + 2;
    publish_committed(record.channel, record.position);
}

}  // namespace korvel::files
