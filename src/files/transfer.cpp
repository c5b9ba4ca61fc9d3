#include "files/transfer.hpp"

#include <algorithm>
#include <cstring>

#include "files/channel_table.hpp"
#include "files/refusals.hpp"
#include "files/signal_write_out.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "platform/platform.hpp"
#include "platform/signal_safe_write.hpp"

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
    return true;
}

namespace {

// The channel is closed and released, and the run ends with 61 at `site`.
[[noreturn]] void disk_full_at(ChannelRecord& record, errors::CallSite site) {
    release_channel(record.channel);
    errors::set_call_site(site);
    errors::raise_error(errors::kDiskFull);
}

// Rows of calls that ended at or before `end` can no longer fail.
void forget_calls_before(TransferModel& model, long long end) {
    int kept = 0;
    while (kept < model.count.calls && model.log[static_cast<std::size_t>(kept)].end <= end) ++kept;
    if (kept == 0) return;
    std::copy(model.log.begin() + kept, model.log.begin() + model.count.calls, model.log.begin());
    model.count.calls -= kept;
}

// The disk took the stream's bytes before `disk_end` and no more. The first
// 512-byte call that ends beyond it fails: when a write_line made it, the
// run ends there; otherwise it is a later one (or the close's own, when
// `closing`), and the bytes waiting are given up, as nothing more reaches
// the disk.
void disk_end_met(ChannelRecord& record, long long disk_end, bool closing) {
    TransferModel* model = record.model.get();
    if (model != nullptr) {
        for (int i = 0; i < model->count.calls; ++i) {
            const ModelCall& call = model->log[static_cast<std::size_t>(i)];
            if (call.end > disk_end) disk_full_at(record, call.site);
        }
    }
    if (closing || model == nullptr) disk_full_at(record, errors::current_call_site());
    model->disk_full = true;
    model->count.calls = 0;
    publish_committed(record.channel, 0);
    record.stream_base += static_cast<long long>(record.position);
    record.position = 0;
    record.sent = 0;
}

// A write call of a document on disk, with every signal held so that an
// ending signal's write-out sees it either not begun or done. The count
// written; a refusal ends the run at once.
std::size_t write_held(ChannelRecord& record, const unsigned char* bytes, std::size_t n, std::size_t sent_after) {
    platform::HostReply put;
    {
        platform::SignalsHeld held;
        put = platform::files().write(record.handle, bytes, n);
        if (put.ok() && static_cast<std::size_t>(put.value) == n) {
            signal_view(record.channel).sent.store(sent_after, std::memory_order_relaxed);
        }
    }
    if (!put.ok()) errors::raise_error(transfer_error(put, false));
    return static_cast<std::size_t>(put.value);
}

// Writes the buffer's bytes [sent, upto). (What an ending signal's
// write-out took is not written again.)
void write_buffer(ChannelRecord& record, std::size_t upto, bool closing) {
    record.sent = std::max(record.sent, signal_view(record.channel).sent.load(std::memory_order_relaxed));
    if (upto <= record.sent) return;
    const std::size_t n = upto - record.sent;
    const std::size_t put = write_held(record, record.buffer.get() + record.sent, n, upto);
    if (put < n) {
        disk_end_met(record, record.stream_base + static_cast<long long>(record.sent + put), closing);
        return;
    }
    record.sent = upto;
    if (record.model != nullptr) forget_calls_before(*record.model, record.stream_base + static_cast<long long>(upto));
}

// Empties the buffer once everything in it is written.
void empty_buffer(ChannelRecord& record) {
    publish_committed(record.channel, 0);
    signal_view(record.channel).sent.store(0, std::memory_order_relaxed);
    record.stream_base += static_cast<long long>(record.position);
    record.position = 0;
    record.sent = 0;
}

// Writes the waiting bytes of a character device.
void flush_device(ChannelRecord& record) {
    if (record.position == 0) return;
    write_out(record, record.buffer.get(), record.position);
    record.position = 0;
}

}  // namespace

void write_out(ChannelRecord& record, const unsigned char* bytes, std::size_t n) {
    if (record.character_device) {
        const platform::HostReply put = platform::files().write(record.handle, bytes, n);
        if (!put.ok()) errors::raise_error(transfer_error(put, true));
        if (static_cast<std::size_t>(put.value) == n) return;
        release_channel(record.channel);
        errors::raise_error(errors::kDeviceIoError);
    }
    // A text longer than the buffer, written after the buffer was emptied.
    const std::size_t put = write_held(record, bytes, n, 0);
    const long long at = record.stream_base;
    record.stream_base += static_cast<long long>(put);
    if (put < n) {
        disk_end_met(record, at + static_cast<long long>(put), false);
        return;
    }
    if (record.model != nullptr) forget_calls_before(*record.model, record.stream_base);
}

void flush_buffer(ChannelRecord& record) {
    if (record.character_device) {
        flush_device(record);
        return;
    }
    if (record.model != nullptr && record.model->disk_full) disk_full_at(record, errors::current_call_site());
    write_buffer(record, record.position, true);
    empty_buffer(record);
}

void make_room(ChannelRecord& record, std::size_t n) {
    // Whole pages of the document go out; the bytes of a last page begun
    // stay at the front of the buffer, when the line still fits behind them.
    const auto begun = static_cast<std::size_t>((record.stream_base + static_cast<long long>(record.position)) % kPage);
    const bool keep = begun > 0 && begun < record.position - record.sent && begun + n + 2 <= kHostBlock;
    const std::size_t upto = keep ? record.position - begun : record.position;
    write_buffer(record, upto, false);
    if (record.model->disk_full) return;
    if (!keep) {
        empty_buffer(record);
        return;
    }
    platform::SignalsHeld held;
    std::memmove(record.buffer.get(), record.buffer.get() + upto, begun);
    record.stream_base += static_cast<long long>(upto);
    record.position = begun;
    record.sent = 0;
    signal_view(record.channel).sent.store(0, std::memory_order_relaxed);
    publish_committed(record.channel, begun);
}

void put_long_line(ChannelRecord& record, const unsigned char* bytes, std::size_t n) {
    static constexpr unsigned char kLineEnd[] = {kCr, kLf};
    auto put = [&](const unsigned char* from, std::size_t count) {
        while (count > 0 && !record.model->disk_full) {
            if (record.position == kHostBlock) {
                make_room(record, kHostBlock);  // a line cut by the buffer: no bytes kept
                if (record.model->disk_full) return;
                if (count >= kHostBlock) {
                    write_out(record, from, count);
                    return;
                }
            }
            const std::size_t part = std::min(count, kHostBlock - record.position);
            std::memcpy(record.buffer.get() + record.position, from, part);
            record.position += part;
            from += part;
            count -= part;
        }
    };
    put(bytes, n);
    put(kLineEnd, sizeof kLineEnd);
    if (!record.model->disk_full) publish_committed(record.channel, record.position);
}

void settle_written_lines() {
    for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
        ChannelRecord* record = find_channel(channel);
        if (record == nullptr || record->model == nullptr || record->model->disk_full) continue;
        const long long upto = record->model->count.written - record->stream_base;
        if (upto > static_cast<long long>(record->sent)) write_buffer(*record, static_cast<std::size_t>(upto), false);
    }
}

void start_writing(ChannelRecord& record) {
    record.model = std::make_unique<TransferModel>();
    record.sent = 0;
    record.stream_base = 0;
    publish_channel(record.channel, record.handle, record.buffer.get());
    record.signal_view.take(record.channel);
    arm_signal_write_out();
}

void model_calls(ChannelRecord& record, std::size_t n, errors::CallSite site) {
    TransferModel& model = *record.model;
    long long last_end = -1;
    // Bytes into the 512-byte buffer one by one: a byte that finds it full
    // has it written first; once it was emptied inside the text, 512 bytes
    // or more of the text that remain go out in one call.
    auto put = [&](std::size_t count, bool text) {
        while (count > 0) {
            if (model.count.fill == kTransfer) {
                model.count.written += kTransfer;
                model.count.fill = 0;
                last_end = model.count.written;
                if (text && count >= static_cast<std::size_t>(kTransfer)) {
                    model.count.written += static_cast<long long>(count);
                    last_end = model.count.written;
                    return;
                }
            }
            const std::size_t part = std::min(count, static_cast<std::size_t>(kTransfer - model.count.fill));
            model.count.fill += static_cast<int>(part);
            count -= part;
        }
    };
    put(n, true);
    put(2, false);
    if (last_end < 0) return;
    if (model.disk_full) disk_full_at(record, site);
    model.log[static_cast<std::size_t>(model.count.calls++)] = ModelCall{last_end, site};
}

}  // namespace korvel::files
