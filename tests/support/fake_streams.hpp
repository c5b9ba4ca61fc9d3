#pragma once
// In-memory standard streams for unit tests: a scripted standard input, a
// captured standard output, chosen console sides and system version.

#include <string>

#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::testing {

class FakeStreams final : public platform::Streams {
public:
    std::string input;          // bytes of standard input, read in order
    std::size_t input_at = 0;
    std::string output;         // every byte written to standard output
    std::string tail;           // the command tail as the system passes it
    unsigned system_version = 500;
    bool stdin_console = false;
    bool stdout_console = false;
    int begun = 0, ended = 0;
    long refuse_writes = 0;     // when non-zero, writes answer with this

    unsigned version() override { return system_version; }
    std::string command_tail() override { return tail; }
    bool is_console(int handle) override { return handle == platform::kStdin ? stdin_console : stdout_console; }
    long read(int, void* buffer, std::size_t n) override;
    long write(int, const void* buffer, std::size_t n) override;
    void begin_run() override { ++begun; }
    void end_run() override { ++ended; }
};

// Installs a FakeStreams (and the run's state made new) for the lifetime of a test.
class FakeStreamsScope {
public:
    FakeStreamsScope();
    ~FakeStreamsScope();
    FakeStreams& streams() { return fake_; }

private:
    FakeStreams fake_;
    platform::Platform previous_;
};

}  // namespace korvel::testing
