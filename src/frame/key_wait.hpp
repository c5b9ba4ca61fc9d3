#pragma once

namespace korvel::frame {

// CR LF and "Hit any key to return to system", a fixed pause, the keys typed
// until then discarded, one key awaited, the rest discarded, CR LF.
void key_wait();

}  // namespace korvel::frame
