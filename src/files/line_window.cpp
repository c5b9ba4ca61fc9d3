/*
 * Moves positions between two channel records and a window: open_window loads them, and
 * window_byte_ready hands them back around its byte_ready call, because the records go stale while
 * lines pass through the window.
 */
#include "files/line_window.hpp"

#include "files/channel_table.hpp"
#include "files/signal_view.hpp"
#include "files/transfer.hpp"

namespace korvel::files {

bool open_window(int input, int output, LineWindow& w) {
    ChannelRecord* in = find_channel(input);
    ChannelRecord* out = find_channel(output);
    if (in == nullptr || out == nullptr || in->mode != Mode::reading || out->mode == Mode::reading ||
        in->character_device || out->character_device) {
        return false;
    }
    if (out->model == nullptr) start_writing(*out);  // as the first write_line would
    if (out->model->disk_full) return false;
    w.in = in;
    w.out = out;
    w.input = in->buffer.get();
    w.output = out->buffer.get();
    w.log = out->model->log.data();
    take_again(w);
    return true;
}

void put_back(const LineWindow& w) {
    w.in->position = w.read;
    w.out->position = w.written;
    w.out->model->count = w.transfers;
}

// Reloads no buffer pointers, so both buffers must stay where open_window found them.
void take_again(LineWindow& w) {
    w.read = w.in->position;
    w.held = w.in->bytes_held;
    w.written = w.out->position;
    w.transfers = w.out->model->count;
}

bool window_byte_ready(LineWindow& w, errors::CallSite site) {
    // A byte 26 at the read position takes the slow path too, as does read 5 with held 5, so that
    // byte_ready decides whether the input has ended.
    if (w.read < w.held && w.input[w.read] != kEndOfFileMark) return true;
    put_back(w);
    errors::set_call_site(site);
    const bool ready = byte_ready(*w.in);
    take_again(w);
    return ready;
}

void publish_lines(const LineWindow& w) { publish_committed(w.out->channel, w.written); }

}  // namespace korvel::files
