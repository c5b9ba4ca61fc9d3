#pragma once
// The host as a fuzz target sees it: quiet standard streams with a chosen
// command tail, and a file system of one scripted document whose bytes come
// back in reads of chosen sizes.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::fuzzing {

class QuietStreams final : public platform::Streams {
public:
    std::string tail;
    std::string input;   // standard input, read in order (empty: at its end at once)
    std::string output;  // what was written to standard output

    unsigned version() override { return 500; }
    std::string command_tail() override { return tail; }
    bool is_console(int) override { return false; }
    long read(int, void* buffer, std::size_t n) override;
    long write(int, const void* buffer, std::size_t n) override {
        output.append(static_cast<const char*>(buffer), n);
        return static_cast<long>(n);
    }
    void begin_run() override {}
    void end_run() override {}

private:
    std::size_t input_at_ = 0;
};

// Every name opens the one document. Reads hand out its bytes in pieces
// whose sizes follow `pieces` in turn (each at least 1, at most what the
// read asks for).
class ScriptedFiles final : public platform::FileSystem {
public:
    std::string document;
    std::vector<std::size_t> pieces{1};
    bool character_device = false;
    std::string directory = "WORK\\DOCS";  // the current directory of C:
    int fail_read = 0;                    // the read (counted from 1) answered with read_failure; 0: none
    platform::HostReply read_failure;
    int reads = 0;                        // reads asked for

    platform::HostReply open(std::string_view, platform::Access) override;
    platform::HostReply create(std::string_view) override { return given(kHandle); }
    platform::HostReply close(int) override { return given(0); }
    platform::HostReply read(int, void* buffer, std::size_t n) override;
    platform::HostReply write(int, const void*, std::size_t n) override { return given(static_cast<long long>(n)); }
    platform::HostReply seek(int, long long, platform::From) override { return given(0); }
    platform::HostReply remove(std::string_view) override { return given(0); }
    platform::HostReply device_information(int) override;
    platform::HostReply set_device_information(int, unsigned) override { return given(0); }
    platform::HostReply find_first(std::string_view, platform::SearchArea&) override { return refused(); }
    platform::HostReply find_next(platform::SearchArea&) override { return refused(); }
    char current_drive() override { return platform::kHostDrive; }
    bool drive_exists(char drive) override { return drive == platform::kHostDrive; }
    platform::HostReply current_directory(char, std::string& out) override {
        out = directory;
        return given(0);
    }

private:
    static constexpr int kHandle = 5;
    static platform::HostReply given(long long value) {
        platform::HostReply r;
        r.value = value;
        return r;
    }
    static platform::HostReply refused() {
        platform::HostReply r;
        r.code = platform::dos::kNoSuchFile;
        return r;
    }
    std::size_t at_ = 0;
    std::size_t piece_ = 0;
};

// Puts the fakes in place of the host's services (and the run's state made
// new) for the lifetime of the scope.
class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;
    QuietStreams streams;
    ScriptedFiles files;

private:
    platform::Platform previous_;
};

}  // namespace korvel::fuzzing
