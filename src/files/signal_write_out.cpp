/*
 * Lets an ending signal save lines that are still in channel buffers. Ordinary code publishes a
 * channel's handle and buffer in its view, and the handler walks the views and writes the bytes
 * from sent up to committed. A committed count of zero closes a view to the handler, so it is
 * cleared before the other fields change. The signal fences keep that order for a handler
 * interrupting the same thread.
 */
#include "files/signal_write_out.hpp"

#include <atomic>

#include "files/signal_view.hpp"
#include "platform/ending_signal_hook.hpp"
#include "platform/signal_safe_write.hpp"

namespace korvel::files {

namespace detail {
std::array<SignalView, 256> g_signal_views;
}  // namespace detail

namespace {

std::atomic<bool> g_armed{false};
std::atomic<bool> g_writing_out{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

// Leaves committed at zero: the handler passes the channel over until a count is committed later.
void publish_channel(int channel, int handle, const unsigned char* bytes) noexcept {
    SignalView& view = signal_view(channel);
    view.committed.store(0, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    view.sent.store(0, std::memory_order_relaxed);
    view.bytes.store(bytes, std::memory_order_relaxed);
    view.handle.store(handle, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void withdraw_channel(int channel) noexcept {
    SignalView& view = signal_view(channel);
    view.committed.store(0, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    view.handle.store(-1, std::memory_order_relaxed);
    view.bytes.store(nullptr, std::memory_order_relaxed);
    view.sent.store(0, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void write_out_on_ending_signal() noexcept {
    // A second signal inside the write-out leaves it to the first.
    if (g_writing_out.exchange(true)) return;
    for (SignalView& view : detail::g_signal_views) {
        const std::size_t committed = view.committed.load(std::memory_order_relaxed);
        if (committed == 0) continue;
        // Pairs with the fences on the publishing side, so the fields read next belong to the
        // nonzero count just seen.
        std::atomic_signal_fence(std::memory_order_acquire);
        const std::size_t sent = view.sent.load(std::memory_order_relaxed);
        const int handle = view.handle.load(std::memory_order_relaxed);
        const unsigned char* bytes = view.bytes.load(std::memory_order_relaxed);
        // With committed 1000 and sent 600, the 400 bytes from offset 600 go out; equal counts
        // leave nothing to write.
        if (handle < 0 || bytes == nullptr || committed <= sent) continue;
        platform::write_from_signal_handler(handle, bytes + sent, committed - sent);
        // Moves sent up so that a later write-out starts behind these bytes.
        view.sent.store(committed, std::memory_order_relaxed);
    }
    g_writing_out.store(false);
}

void arm_signal_write_out() noexcept {
    if (g_armed.exchange(true)) return;
    platform::set_ending_signal_hook(&write_out_on_ending_signal);
}

}  // namespace korvel::files
