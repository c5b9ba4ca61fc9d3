#pragma once
// Standard handles, the command tail, the system version and the interrupt
// keys: the process-level services of the host.

#include <cstddef>
#include <string>

namespace korvel::platform {

inline constexpr int kStdin = 0;
inline constexpr int kStdout = 1;

struct Streams {
    virtual ~Streams() = default;

    // System version as major * 100 + minor (2.10 is 210).
    virtual unsigned version() = 0;

    // The command tail as the system hands it over: the bytes after the
    // program's name, at most 126, without the closing carriage return.
    virtual std::string command_tail() = 0;

    // True when the handle (kStdin or kStdout) is the console.
    virtual bool is_console(int handle) = 0;

    // Reads up to n bytes: the count read, 0 at the end, or -errno.
    virtual long read(int handle, void* buffer, std::size_t n) = 0;

    // Writes n bytes: the count written or -errno. Never raises a signal.
    // During a run whose standard input and output are both redirected, what
    // goes to standard output is gathered and written in one go before the
    // next read, when the run ends, when a signal ends the process, or when
    // the gathering is full (the count is then n; a refusal of the write is
    // passed over, as every console write's is).
    virtual long write(int handle, const void* buffer, std::size_t n) = 0;

    // Start of the run: the signals of the run are taken over for its whole
    // length (platform/run_signals.hpp): the interrupt key is ignored, a
    // closed output pipe or a file past the size limit gives an error instead
    // of ending the process, every signal that ends the process puts the
    // terminal back first. end_run undoes it.
    virtual void begin_run() = 0;
    virtual void end_run() = 0;
};

// Records the process arguments from which the host rebuilds the tail.
void set_arguments(int argc, char** argv);

// Writes out the standard output gathered by the host's streams and not yet
// written. Safe inside a signal handler.
void write_out_gathered_output() noexcept;

Streams& host_streams();

}  // namespace korvel::platform
