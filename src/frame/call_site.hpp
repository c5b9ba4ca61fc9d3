#pragma once
// The address field of the error report names the place in the converter
// from which the failing operation was called. Each call site carries a fixed
// value, so that a report is the same on every build and every compiler.

#include <cstdint>

namespace korvel::frame {

struct CallSite {
    std::uint16_t segment;
    std::uint16_t offset;
};

// The converter's code segment as the report shows it.
inline constexpr std::uint16_t kConverterSegment = 0x0F2C;

// Marks the call site of the operation about to run.
void set_call_site(CallSite site);
CallSite current_call_site();

// Sets the call site for the lifetime of a scope and puts the previous one
// back afterwards.
class CallSiteScope {
public:
    explicit CallSiteScope(CallSite site) : previous_(current_call_site()) { set_call_site(site); }
    ~CallSiteScope() { set_call_site(previous_); }
    CallSiteScope(const CallSiteScope&) = delete;
    CallSiteScope& operator=(const CallSiteScope&) = delete;

private:
    CallSite previous_;
};

}  // namespace korvel::frame
