/*
 * Keeps one process-wide hook in an atomic pointer that a signal handler can read without a lock.
 */
#include "platform/ending_signal_hook.hpp"

#include <atomic>

namespace korvel::platform {
namespace {

std::atomic<EndingSignalHook> g_hook{nullptr};
static_assert(std::atomic<EndingSignalHook>::is_always_lock_free);

}  // namespace

void set_ending_signal_hook(EndingSignalHook hook) noexcept { g_hook.store(hook); }

void run_ending_signal_hook() noexcept {
    // Loaded once, so a replacement after the test cannot turn the called pointer null.
    if (const EndingSignalHook hook = g_hook.load()) hook();
}

}  // namespace korvel::platform
