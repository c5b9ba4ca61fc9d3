#pragma once
// What a signal that ends the process may see of a channel that writes a
// document on disk: its handle, its buffer, how much of the buffer is
// written already and how much of it holds complete lines. write_line
// publishes the committed length after each complete line; the write-out of
// a buffer runs with signals held, so that a signal sees it either not begun
// or done. The ending signal's write-out (signal_write_out.hpp) writes the
// committed bytes not yet sent, and so never a partial line nor a byte
// twice.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace korvel::files {

struct SignalView {
    std::atomic<int> handle{-1};
    std::atomic<const unsigned char*> bytes{nullptr};
    std::atomic<std::size_t> sent{0};       // bytes of the buffer already written
    std::atomic<std::size_t> committed{0};  // bytes of the buffer that hold complete lines
};
static_assert(std::atomic<std::size_t>::is_always_lock_free && std::atomic<const unsigned char*>::is_always_lock_free);

namespace detail {
extern std::array<SignalView, 256> g_signal_views;
}

inline SignalView& signal_view(int channel) { return detail::g_signal_views[static_cast<std::size_t>(channel) & 0xFF]; }

// The buffer now holds complete lines up to `committed`.
inline void publish_committed(int channel, std::size_t committed) noexcept {
    std::atomic_signal_fence(std::memory_order_release);  // the line's bytes are in place first
    signal_view(channel).committed.store(committed, std::memory_order_relaxed);
}

// Puts a channel's handle and buffer where a signal finds them.
void publish_channel(int channel, int handle, const unsigned char* bytes) noexcept;

// Withdraws what a channel published: a signal then writes nothing for it.
void withdraw_channel(int channel) noexcept;

// Part of a channel record: withdraws its channel when the record goes.
class SignalViewLease {
public:
    SignalViewLease() noexcept = default;
    ~SignalViewLease() {
        if (channel_ != 0) withdraw_channel(channel_);
    }
    SignalViewLease(const SignalViewLease&) = delete;
    SignalViewLease& operator=(const SignalViewLease&) = delete;
    void take(int channel) noexcept { channel_ = static_cast<std::uint8_t>(channel); }
    bool taken() const noexcept { return channel_ != 0; }

private:
    std::uint8_t channel_ = 0;
};

}  // namespace korvel::files
