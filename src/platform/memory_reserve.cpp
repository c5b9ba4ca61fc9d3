#include "platform/memory_reserve.hpp"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace korvel::platform {
namespace {

// Enough for the exception, the report and the ending, several times over.
constexpr std::size_t kReserveBytes = 256 * 1024;

void* g_reserve = nullptr;

// Called by operator new when the system has no memory for it. Returning
// would retry the allocation, which could then use up the reserve and leave
// the ending with nothing; the allocation fails instead.
void give_back_reserve() {
    std::free(g_reserve);
    g_reserve = nullptr;
    throw std::bad_alloc();
}

}  // namespace

bool keep_memory_reserve() noexcept {
    if (g_reserve == nullptr) g_reserve = std::malloc(kReserveBytes);
    if (g_reserve == nullptr) return false;
    std::set_new_handler(&give_back_reserve);
    return true;
}

}  // namespace korvel::platform
