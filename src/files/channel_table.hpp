#pragma once
// The open channels: one record for each, carved from the string store's
// area while the channel is open.

#include <array>
#include <memory>
#include <string>

#include "files/channel_record.hpp"

namespace korvel::files {

namespace detail {
// The records of the open channels, by channel number.
extern std::array<std::unique_ptr<ChannelRecord>, kLastChannel + 1> g_channels;
}  // namespace detail

// The record of an open channel, or nullptr.
inline ChannelRecord* find_channel(int channel) {
    if (channel < kFirstChannel || channel > kLastChannel) return nullptr;
    return detail::g_channels[static_cast<std::size_t>(channel)].get();
}

// Makes a new record for a channel that was free, holding the handle and
// the full path name, with an empty 512-byte buffer. No room for it in the
// store's area: the handle is closed and the run ends with 7.
ChannelRecord& create_record(int channel, Mode mode, int handle, std::string full_path_name,
                             const platform::FileIdentity& identity = {});

// A record of a character device keeps a 1-byte buffer.
void shrink_to_device_buffer(ChannelRecord& record);

// Lets go of the channel's handle (without asking how the close went) and
// releases its record. Nothing happens for a free channel.
void release_channel(int channel) noexcept;

// Releases every channel in the same way, forgets the names removed and
// lets go of the directories the host holds (the run's state made new).
void release_all_channels() noexcept;

// Whether any open channel holds this full path name; with `writers_only`,
// only channels open for appending or writing count.
bool open_elsewhere(const std::string& full_path_name, bool writers_only);

// The same for a document's identity: whatever name a channel opened it by.
bool open_elsewhere(const platform::FileIdentity& identity, bool writers_only);

// The full path names that this run's deletes removed, until this run
// creates a document of that name again. A document of such a name that
// is there when it is opened was made by another process meanwhile.
void note_removed(const std::string& full_path_name);
void note_created(const std::string& full_path_name);
bool removed_by_this_run(const std::string& full_path_name);

// Closes a host handle that no record holds yet, on the way out of a scope,
// unless it was adopted.
class LooseHandle {
public:
    explicit LooseHandle(int handle) : handle_(handle) {}
    ~LooseHandle();
    LooseHandle(const LooseHandle&) = delete;
    LooseHandle& operator=(const LooseHandle&) = delete;
    int handle() const { return handle_; }
    int adopt() {
        const int h = handle_;
        handle_ = -1;
        return h;
    }

private:
    int handle_;
};

// Releases the channel on the way out of a scope (an opening or a close
// that fails), unless `keep` was called.
class ChannelGuard {
public:
    explicit ChannelGuard(int channel) : channel_(channel) {}
    ~ChannelGuard() {
        if (channel_ != 0) release_channel(channel_);
    }
    ChannelGuard(const ChannelGuard&) = delete;
    ChannelGuard& operator=(const ChannelGuard&) = delete;
    void keep() { channel_ = 0; }

private:
    int channel_;
};

}  // namespace korvel::files
