/*
 * Reads are served from a scripted string and writes gathered in another, while a scope object
 * puts these streams into the installed platform and later restores the previous one.
 */
#include "support/fake_streams.hpp"

#include <algorithm>
#include <cstring>

#include "frame/run_state.hpp"

namespace korvel::testing {

long FakeStreams::read(int, void* buffer, std::size_t n) {
    // With five bytes left, a request for ten copies five; at the end it returns 0.
    const std::size_t count = std::min(n, input.size() - input_at);
    std::memcpy(buffer, input.data() + input_at, count);
    input_at += count;
    return static_cast<long>(count);
}

long FakeStreams::write(int, const void* buffer, std::size_t n) {
    if (refuse_writes != 0) return refuse_writes;
    output.append(static_cast<const char*>(buffer), n);
    return static_cast<long>(n);
}

FakeStreamsScope::FakeStreamsScope() {
    platform::Platform replacement = platform::current();
    replacement.streams = &fake_;
    previous_ = platform::install(replacement);
    frame::reset_run_state();
}

FakeStreamsScope::~FakeStreamsScope() {
    platform::install(previous_);
    frame::reset_run_state();
}

}  // namespace korvel::testing
