#pragma once
// The address field of the error report names the place in the converter
// from which the failing operation was called. Each call site carries a fixed
// value, so that a report is the same on every build and every compiler.

#include <cstdint>

namespace korvel::errors {

struct CallSite {
    std::uint16_t segment;
    std::uint16_t offset;
};

// The converter's code segment as the report shows it.
inline constexpr std::uint16_t kConverterSegment = 0x0F2C;

namespace detail {
inline CallSite g_call_site{kConverterSegment, 0};
}

// Marks the call site of the operation about to run.
inline void set_call_site(CallSite site) { detail::g_call_site = site; }
inline CallSite current_call_site() { return detail::g_call_site; }
// Back to the start of a run: no call site marked yet.
inline void reset_call_site() { detail::g_call_site = CallSite{kConverterSegment, 0}; }

}  // namespace korvel::errors
