#pragma once
// The standard descriptors at start.

namespace korvel::platform {

// Opens the null device on each of the descriptors 0, 1 and 2 that is
// closed, so that no document opened later gets one of those numbers: a
// closed standard input then reads as an empty one, and what is written to
// a closed standard output or error goes nowhere. Called first thing, before
// anything else opens a descriptor.
void open_closed_standard_descriptors() noexcept;

}  // namespace korvel::platform
