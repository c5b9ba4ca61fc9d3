// The clearing step, held together against ending signals.

#include "files/text_files.hpp"
#include "platform/file_system.hpp"
#include "platform/platform.hpp"

namespace korvel::files {

ClearingStep::ClearingStep() { platform::files().hold_ending_signals(); }

ClearingStep::~ClearingStep() { platform::files().release_ending_signals(); }

}  // namespace korvel::files
