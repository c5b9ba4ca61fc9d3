#pragma once
// The text-file layer's part when a signal ends the process: every line
// handed to write_line before the signal reaches its document, written out
// as the end-of-run close would write it, and the document ends at a line
// end. Registered as the platform's ending-signal hook as soon as a document
// on disk is written.

namespace korvel::files {

// Writes out, for every channel writing a document on disk, the complete
// lines its buffer holds that are not written yet. Only async-signal-safe
// calls; a signal that arrives during the write-out leaves it to the one
// running, and a second write-out writes nothing twice.
void write_out_on_ending_signal() noexcept;

// Registers write_out_on_ending_signal as the ending-signal hook (once).
void arm_signal_write_out() noexcept;

}  // namespace korvel::files
