#pragma once
// A narrow window over two channels for a writer that turns lines of a
// reading channel's buffer straight into lines of a writing channel's
// buffer: the positions the channels keep, held in a plain record while the
// lines go (so that the bytes stored into the buffers do not make the
// compiler read them from the records again after every store), and the one
// way a line written there is committed: its 512-byte transfers, its CR LF,
// and the place behind it.

#include <cstddef>

#include "errors/call_site.hpp"
#include "files/channel_record.hpp"
#include "files/line_scan.hpp"
#include "files/transfer.hpp"
#include "files/transfer_model.hpp"

namespace korvel::files {

struct LineWindow {
    const unsigned char* input = nullptr;  // the reading channel's buffer
    std::size_t read = 0;                  // its next byte
    std::size_t held = 0;                  // its valid bytes
    unsigned char* output = nullptr;       // the writing channel's buffer
    std::size_t written = 0;               // the bytes waiting there
    TransferCount transfers;               // the output's 512-byte transfers
    ModelCall* log = nullptr;              // their log
    ChannelRecord* in = nullptr;
    ChannelRecord* out = nullptr;
};

// Where lines written through the window end: room for a CR LF is kept
// behind the last of them.
inline unsigned char* window_output_end(const LineWindow& w) { return w.output + kHostBlock - 2; }

// Whether a window may go over the two channels: a document on disk read on
// `input` and a document on disk written on `output`, whose disk is not
// known to be full. Makes the output ready for lines as the first
// write_line would.
bool open_window(int input, int output, LineWindow& w);

// The window's positions given back to the channels, and taken from them
// again (around a call of the file layer that reads or moves them).
void put_back(const LineWindow& w);
void take_again(LineWindow& w);

// The end-of-file test for the byte at `read`, with the real test (which may
// fill the buffer again, and raises from `site`) when the window holds no
// byte to hand out: false at the end.
bool window_byte_ready(LineWindow& w, errors::CallSite site);

// The lines committed so far made visible to an ending signal.
void publish_lines(const LineWindow& w);

// Rows of the log still free for lines that make a call, one kept back.
inline int free_log_rows(const LineWindow& w) { return kModelRows - 1 - w.transfers.calls; }

}  // namespace korvel::files
