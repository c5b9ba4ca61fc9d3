#include "files/channel_table.hpp"

#include <array>

#include "strings/string_store.hpp"
#include "platform/dos_names.hpp"
#include "platform/file_system.hpp"
#include "platform/platform.hpp"

namespace korvel::files {

namespace detail {
std::array<std::unique_ptr<ChannelRecord>, kLastChannel + 1> g_channels;
}  // namespace detail

namespace {

using detail::g_channels;

// Closes a handle that no record holds yet, on the way out of a scope.
class LooseHandle {
public:
    explicit LooseHandle(int handle) : handle_(handle) {}
    ~LooseHandle() {
        if (handle_ >= 0) platform::files().close(handle_);
    }
    LooseHandle(const LooseHandle&) = delete;
    LooseHandle& operator=(const LooseHandle&) = delete;
    int adopt() {
        const int h = handle_;
        handle_ = -1;
        return h;
    }

private:
    int handle_;
};

}  // namespace

ChannelRecord& create_record(int channel, Mode mode, int handle, std::string full_path_name) {
    LooseHandle loose(handle);
    auto record = std::make_unique<ChannelRecord>();
    record->buffer = std::make_unique_for_overwrite<unsigned char[]>(kHostBlock);
    if (mode == Mode::reading) record->marks = std::make_unique_for_overwrite<std::uint64_t[]>(kMarkWords);
    strings::store_carve(record_bytes(kDiskBuffer));
    record->channel = static_cast<std::uint8_t>(channel);
    record->mode = mode;
    record->handle = loose.adopt();
    record->buffer_size = kDiskBuffer;
    record->full_path_name = std::move(full_path_name);
    auto& slot = g_channels[static_cast<std::size_t>(channel)];
    slot = std::move(record);
    return *slot;
}

void shrink_to_device_buffer(ChannelRecord& record) {
    strings::store_uncarve(record_bytes(record.buffer_size) - record_bytes(kDeviceBuffer));
    record.buffer_size = kDeviceBuffer;
}

void release_channel(int channel) noexcept {
    if (channel < kFirstChannel || channel > kLastChannel) return;
    auto& slot = g_channels[static_cast<std::size_t>(channel)];
    if (!slot) return;
    if (slot->handle >= 0) platform::files().close(slot->handle);
    strings::store_uncarve(record_bytes(slot->buffer_size));
    slot.reset();
}

void release_all_channels() noexcept {
    for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) release_channel(channel);
}

bool open_elsewhere(const std::string& full_path_name, bool writers_only) {
    for (const auto& record : g_channels) {
        if (!record || (writers_only && record->mode == Mode::reading)) continue;
        if (platform::same_name(record->full_path_name, full_path_name)) return true;
    }
    return false;
}

}  // namespace korvel::files
