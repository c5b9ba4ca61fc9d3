#include "platform/ending_signal_hook.hpp"

#include <atomic>

#include "platform/streams.hpp"

namespace korvel::platform {
namespace {

std::atomic<EndingSignalHook> g_hook{nullptr};
static_assert(std::atomic<EndingSignalHook>::is_always_lock_free);

}  // namespace

void set_ending_signal_hook(EndingSignalHook hook) noexcept { g_hook.store(hook); }

void run_ending_signal_hook() noexcept {
    if (const EndingSignalHook hook = g_hook.load()) hook();
    // The console output of the run so far reaches standard output too.
    write_out_gathered_output();
}

}  // namespace korvel::platform
