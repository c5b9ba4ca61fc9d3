#pragma once
// Where a full disk shows itself. A document on disk is written in large
// host blocks, but a full disk (or a file-size limit) must end the run where
// the channel's 512-byte transfers would meet it: at the write_line whose
// write call the disk could not take in full, or at the close when that call
// is the last one. The model below follows those transfers as arithmetic:
// for every line handed to the channel it works out the write calls that
// 512-byte transfers would make, and keeps, for each write_line that made
// one since the host blocks were last written, where its last call ended and
// the call site it was made from.
//
// When a host block comes up short, the bytes the disk took tell where the
// disk ends; the first model call that ends beyond it is the one that fails,
// and its write_line is where "Disk full" is reported. Between that
// write_line and the host write nothing is visible from outside (no console
// output, no other report: the converter writes the host blocks out before
// any other error is reported), so the report is the one the 512-byte
// transfers give, and so are the bytes in the document: the first ones, up
// to the disk's end, in both cases.

#include <array>
#include <cstddef>
#include <cstdint>

#include "errors/call_site.hpp"

namespace korvel::files {

inline constexpr int kTransfer = 512;  // bytes of one transfer of a document on disk
inline constexpr long long kPage = 4096;  // the host's page: its blocks are written in whole pages
// Rows of the log: enough for every write_line that makes a call between
// two host blocks (each call takes 512 bytes or more), so that the host
// block is seldom written out early because the log is full.
inline constexpr int kModelRows = 520;

struct ModelCall {
    long long end;          // the stream offset where the write_line's last call ended
    errors::CallSite site;  // the call site of that write_line
};

struct TransferCount {
    int fill = 0;            // bytes waiting in the 512-byte buffer
    long long written = 0;   // stream bytes that its write calls have taken
    int calls = 0;           // rows of the log in use, in stream order
};

// A line of `bytes` bytes, its CR LF among them and kTransfer at most, into
// the 512-byte buffer: true when one of its bytes found the buffer full, so
// that the line made one call (ending at `written`); less than a buffer of
// it remains, so no call of its own.
inline bool count_short_line(TransferCount& count, int bytes) {
    const int fill = count.fill + bytes;
    if (fill <= kTransfer) {
        count.fill = fill;
        return false;
    }
    count.written += kTransfer;
    count.fill = fill - kTransfer;
    return true;
}

struct TransferModel {
    TransferCount count;
    bool disk_full = false;  // the disk's end is known to lie inside the bytes waiting: the next call fails
    std::array<ModelCall, kModelRows> log{};
};

}  // namespace korvel::files
