/*
 * Puts scripted streams and a one-document file system in place of the host's for as long as a
 * FakeHost lives. The platform holds pointers to the FakeHost's own members, so the object must
 * outlive every use of them.
 */
#include "support/fuzz_host.hpp"

#include <algorithm>
#include <cstring>

#include "files/channel_table.hpp"
#include "strings/string_store.hpp"

namespace korvel::fuzzing {

long QuietStreams::read(int, void* buffer, std::size_t n) {
    const std::size_t count = std::min(n, input.size() - input_at_);
    std::memcpy(buffer, input.data() + input_at_, count);
    input_at_ += count;
    return static_cast<long>(count);
}

platform::HostReply ScriptedFiles::open(std::string_view, platform::Access) {
    // A new open starts the bytes and the piece sizes again, but the count of reads runs on, so
    // fail_read numbers reads across all opens.
    at_ = 0;
    piece_ = 0;
    return given(kHandle);
}

platform::HostReply ScriptedFiles::read(int, void* buffer, std::size_t n) {
    if (++reads == fail_read) return read_failure;
    // With no pieces a read gets all it asks for, up to the end.
    std::size_t size = pieces.empty() ? n : std::max<std::size_t>(1, pieces[piece_++ % pieces.size()]);
    size = std::min({size, n, document.size() - at_});
    std::memcpy(buffer, document.data() + at_, size);
    at_ += size;
    return given(static_cast<long long>(size));
}

platform::HostReply ScriptedFiles::device_information(int) {
    return given(character_device ? platform::kCharacterDevice : 0x02);
}

FakeHost::FakeHost() {
    platform::Platform fakes = platform::current();
    fakes.streams = &streams;
    fakes.files = &files;
    previous_ = platform::install(fakes);
    files::release_all_channels();
    strings::store_reset();
}

FakeHost::~FakeHost() {
    // The fakes are still installed while the channels are released; the former platform comes
    // back last.
    files::release_all_channels();
    strings::store_reset();
    platform::install(previous_);
}

}  // namespace korvel::fuzzing
