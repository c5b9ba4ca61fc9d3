/*
 * Keeps the open channels' records in an array indexed by channel number and pairs each record
 * with a charge on the string store's area: creating one carves the room, shrinking gives part of
 * it back, releasing returns the rest. A separate list holds the names deleted during the run.
 * Both are plain shared state without a lock, and release_all_channels empties both.
 */
#include "files/channel_table.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "strings/string_store.hpp"
#include "platform/dos_names.hpp"
#include "platform/file_system.hpp"
#include "platform/host_paths.hpp"
#include "platform/platform.hpp"

namespace korvel::files {

namespace detail {
// 256 slots, so that the channel number is the index itself; slot 0 belongs to no channel.
std::array<std::unique_ptr<ChannelRecord>, kLastChannel + 1> g_channels;
}  // namespace detail

namespace {

using detail::g_channels;

std::vector<std::string>& removed_names() {
    static std::vector<std::string> names;
    return names;
}

auto find_removed(const std::string& full_path_name) {
    auto& names = removed_names();
    return std::find_if(names.begin(), names.end(),
                        [&](const std::string& name) { return platform::same_name(name, full_path_name); });
}

}  // namespace

LooseHandle::~LooseHandle() {
    if (handle_ >= 0) platform::files().close(handle_);
}

ChannelRecord& create_record(int channel, Mode mode, int handle, std::string full_path_name,
                             const platform::FileIdentity& identity) {
    // Owns the handle while the allocations and the carve can still throw, and closes it if they
    // do; adopt() comes after them for that reason.
    LooseHandle loose(handle);
    auto record = std::make_unique<ChannelRecord>();
    record->buffer = std::make_unique_for_overwrite<unsigned char[]>(kHostBlock);
    // Charges 12 + 512 + 130 = 654 bytes, whatever the host block and the name really occupy.
    strings::store_carve(record_bytes(kDiskBuffer));
    record->channel = static_cast<std::uint8_t>(channel);
    record->mode = mode;
    record->handle = loose.adopt();
    record->buffer_size = kDiskBuffer;
    record->full_path_name = std::move(full_path_name);
    record->identity = identity;
    auto& slot = g_channels[static_cast<std::size_t>(channel)];
    // The slot must be free: a record replaced here would lose its handle unclosed and its room
    // unreturned.
    slot = std::move(record);
    return *slot;
}

void shrink_to_device_buffer(ChannelRecord& record) {
    // Gives back 654 - 143 = 511 bytes. The old size must be read before it is overwritten; a
    // second call gives back 0.
    strings::store_uncarve(record_bytes(record.buffer_size) - record_bytes(kDeviceBuffer));
    record.buffer_size = kDeviceBuffer;
}

void release_channel(int channel) noexcept {
    if (channel < kFirstChannel || channel > kLastChannel) return;
    auto& slot = g_channels[static_cast<std::size_t>(channel)];
    if (!slot) return;
    // close_channel sets the handle to -1 before its own close, so it is not closed again here.
    if (slot->handle >= 0) platform::files().close(slot->handle);
    strings::store_uncarve(record_bytes(slot->buffer_size));
    slot.reset();
}

void release_all_channels() noexcept {
    for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) release_channel(channel);
    removed_names().clear();
    platform::release_held_directories();
}

bool open_elsewhere(const std::string& full_path_name, bool writers_only) {
    for (const auto& record : g_channels) {
        if (!record || (writers_only && record->mode == Mode::reading)) continue;
        if (platform::same_name(record->full_path_name, full_path_name)) return true;
    }
    return false;
}


bool open_elsewhere(const platform::FileIdentity& identity, bool writers_only) {
    for (const auto& record : g_channels) {
        if (!record || (writers_only && record->mode == Mode::reading)) continue;
        if (platform::same_file(record->identity, identity)) return true;
    }
    return false;
}

void note_removed(const std::string& full_path_name) {
    // A name is listed once, because note_created erases a single match and a duplicate would keep
    // the name marked as removed.
    if (find_removed(full_path_name) == removed_names().end()) removed_names().push_back(full_path_name);
}

void note_created(const std::string& full_path_name) {
    auto& names = removed_names();
    if (const auto at = find_removed(full_path_name); at != names.end()) names.erase(at);
}

bool removed_by_this_run(const std::string& full_path_name) {
    return find_removed(full_path_name) != removed_names().end();
}

}  // namespace korvel::files
