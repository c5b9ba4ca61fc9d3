/*
 * Keeps the current call site in one global that each set overwrites.
 */
#include "frame/call_site.hpp"

namespace korvel::frame {
namespace {
CallSite g_site{kConverterSegment, 0};
}

void set_call_site(CallSite site) { g_site = site; }
CallSite current_call_site() { return g_site; }

}  // namespace korvel::frame
