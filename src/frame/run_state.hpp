#pragma once
// The run's state back to how a run starts: an empty string store, no
// channel open, the console sides decided afresh and the console column at
// 1, no call site marked, no screen or keyboard taken. Start-up does this
// before the converter's first step; tests do it around each case.

namespace korvel::frame {

void reset_run_state();

}  // namespace korvel::frame
