#pragma once
// Room kept back from the start, so that a run that finds no more memory
// still ends with its report. The exception that tells of the shortage, the
// unwinding, the report and the ending all need a little memory themselves;
// without room for them the run could only abort.

namespace korvel::platform {

// Takes the reserve and arranges that the first allocation the system
// cannot serve gives it back and fails (std::bad_alloc), so that what
// follows has the reserve's room to work in. False when the reserve itself
// cannot be had: the program cannot run at all.
bool keep_memory_reserve() noexcept;

}  // namespace korvel::platform
