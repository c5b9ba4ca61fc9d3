#pragma once
// The converter's call sites, each with the fixed address that an error
// report raised from it shows.

#include "frame/call_site.hpp"

namespace korvel::convert::site {

using frame::CallSite;
using frame::kConverterSegment;

// Start-up and file naming.
inline constexpr CallSite kFirstEmptyLine{kConverterSegment, 0x0010};
inline constexpr CallSite kSecondEmptyLine{kConverterSegment, 0x001A};
inline constexpr CallSite kTakeTail{kConverterSegment, 0x0024};
inline constexpr CallSite kFindDot{kConverterSegment, 0x0031};
inline constexpr CallSite kCutAtDot{kConverterSegment, 0x003F};
inline constexpr CallSite kFirstRefusal{kConverterSegment, 0x0058};
inline constexpr CallSite kSecondRefusal{kConverterSegment, 0x0062};
inline constexpr CallSite kRefusalPrompt{kConverterSegment, 0x006C};
inline constexpr CallSite kOutputName{kConverterSegment, 0x0085};
inline constexpr CallSite kInputName{kConverterSegment, 0x0093};

// Clearing the output and opening.
inline constexpr CallSite kClearOpen{kConverterSegment, 0x00A6};
inline constexpr CallSite kClearWrite{kConverterSegment, 0x00B4};
inline constexpr CallSite kClearClose{kConverterSegment, 0x00BE};
inline constexpr CallSite kClearDelete{kConverterSegment, 0x00C8};
inline constexpr CallSite kOpenInput{kConverterSegment, 0x00D9};
inline constexpr CallSite kOpenOutput{kConverterSegment, 0x00EA};

// The loop.
inline constexpr CallSite kEndTest{kConverterSegment, 0x0104};
inline constexpr CallSite kReadLine{kConverterSegment, 0x0112};
inline constexpr CallSite kContinuationTest{kConverterSegment, 0x0127};
inline constexpr CallSite kJoinContinued{kConverterSegment, 0x0145};
inline constexpr CallSite kJoinComplete{kConverterSegment, 0x0163};
inline constexpr CallSite kTranslate{kConverterSegment, 0x017A};
inline constexpr CallSite kWriteLine{kConverterSegment, 0x0188};
inline constexpr CallSite kEmptyPending{kConverterSegment, 0x0192};

// The end.
inline constexpr CallSite kCloseAll{kConverterSegment, 0x01A8};
inline constexpr CallSite kClosingMessage{kConverterSegment, 0x01B2};
inline constexpr CallSite kClosingPrompt{kConverterSegment, 0x01D0};

// The end-of-run close of the ending sequence.
inline constexpr CallSite kEndOfRunClose{kConverterSegment, 0x01E6};

}  // namespace korvel::convert::site
