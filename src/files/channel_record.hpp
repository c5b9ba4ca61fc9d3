#pragma once
// The record of an open channel.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/signal_view.hpp"
#include "files/transfer_model.hpp"

#include "platform/file_system.hpp"

namespace korvel::files {

enum class Mode : std::uint8_t { reading = 1, writing = 2, appending = 8 };

inline constexpr int kFirstChannel = 1;
inline constexpr int kLastChannel = 255;

// The transfer buffer as the string store accounts for it.
inline constexpr int kDiskBuffer = 512;
inline constexpr int kDeviceBuffer = 1;

// Room a record takes from the top of the string store's area: its fixed
// fields, its transfer buffer and its full path name.
inline constexpr int kRecordFields = 12;
inline constexpr int kRecordName = 130;
constexpr int record_bytes(int buffer_size) { return kRecordFields + buffer_size + kRecordName; }

// Bytes moved by one host call on a document on disk. The host moves larger
// blocks than the 512-byte buffer; what a document holds at every way out,
// the end met at a byte 26, the search of the last 128 bytes when appending
// and where a full disk is reported are the same as with 512
// (transfer_model.hpp).
inline constexpr std::size_t kHostBlock = 256 * 1024;

struct ChannelRecord {
    std::uint8_t channel = 0;
    Mode mode = Mode::reading;
    int handle = -1;              // the host handle; -1 once it is let go
    bool data_available = false;  // reading: cleared for good at the end of the document
    bool character_device = false;
    bool withheld = false;        // appending to a document this run did not create: nothing reaches it
    std::uint16_t buffer_size = kDiskBuffer;
    std::size_t bytes_held = 0;   // reading: valid bytes of the buffer
    std::size_t position = 0;     // reading: next byte to hand out; writing: bytes waiting
    std::unique_ptr<unsigned char[]> buffer;  // kHostBlock bytes
    // Writing a document on disk: the bytes [0, sent) of the buffer are
    // written already; stream_base counts the bytes handed to the channel
    // before buffer[0]; the model follows 512-byte transfers.
    std::size_t sent = 0;
    long long stream_base = 0;
    std::unique_ptr<TransferModel> model;
    SignalViewLease signal_view;  // gone before the buffer is
    std::string full_path_name;
    platform::FileIdentity identity;  // the document's identity on the host (none for a device)
};

}  // namespace korvel::files
