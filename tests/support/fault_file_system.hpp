#pragma once
// A file system that answers like another one, except for the calls chosen
// to fail: the Nth call of a host call is refused with a chosen DOS code,
// cut short, or fails with a critical error, which the host itself cannot
// produce on demand (sharing and lock violations, write-protected disks,
// printers out of paper, drives not ready, ...).

#include <array>
#include <functional>
#include <vector>

#include "platform/file_system.hpp"

namespace korvel::testing {

using platform::CriticalError;
using platform::HostCall;
using platform::HostReply;

struct Fault {
    HostCall call = HostCall::open;
    int nth = 1;                    // the first call to fail, counting that call's uses from 1
                                    // after the fault was added
    int times = 1;                  // how many calls in a row fail (0: every call from then on)
    HostReply reply;                // the refusal (or critical error) answered instead
    long long take = -1;            // write: pass this many bytes on and answer with that count
    bool character_device = false;  // device_information: answer that the handle is a device
};

// A refusal with a DOS code and, for some, an extended error.
HostReply refusal(int code, int extended = 0);
// The reply the host gives for one of its error numbers at that call.
HostReply host_error(int error, HostCall call);

// A critical error of the given failure code on a disk.
CriticalError disk_critical(int code);
// A critical error of the given failure code on a character device.
CriticalError device_critical(int code);
// A sharing (0x20) or lock (0x21) violation reported as a critical error.
CriticalError sharing_critical(int extended);

class FaultFileSystem final : public platform::FileSystem {
public:
    explicit FaultFileSystem(platform::FileSystem& inner) : inner_(inner) {}

    void add(const Fault& fault) { faults_.push_back({fault, calls(fault.call)}); }
    void clear() { faults_.clear(); }

    // How many times the call was made.
    int calls(HostCall call) const { return calls_[static_cast<std::size_t>(call)]; }

    // Called before each call is made (or refused), with the call and how
    // many times it was made, this one included: the host can be changed
    // under the run at that point.
    std::function<void(HostCall, int)> before_call;

    // Every call made, in order, and whether ending signals were held then.
    struct Made {
        HostCall call;
        bool signals_held;
    };
    const std::vector<Made>& made() const { return made_; }

    HostReply open(std::string_view path, platform::Access access) override;
    HostReply create(std::string_view path) override;
    HostReply create_with_permissions(std::string_view path, unsigned permissions) override;
    HostReply close(int handle) override;
    HostReply read(int handle, void* buffer, std::size_t n) override;
    HostReply write(int handle, const void* buffer, std::size_t n) override;
    HostReply seek(int handle, long long offset, platform::From from) override;
    HostReply remove(std::string_view path) override;
    HostReply device_information(int handle) override;
    HostReply set_device_information(int handle, unsigned information) override;
    HostReply find_first(std::string_view pattern, platform::SearchArea& area) override;
    HostReply find_next(platform::SearchArea& area) override;
    char current_drive() override { return inner_.current_drive(); }
    bool drive_exists(char drive) override { return inner_.drive_exists(drive); }
    HostReply current_directory(char drive, std::string& directory) override;
    platform::FileIdentity identity(int handle) override;
    HostReply lock(int handle, bool exclusive) override;
    void hold_ending_signals() override {
        ++held_;
        inner_.hold_ending_signals();
    }
    void release_ending_signals() override {
        --held_;
        inner_.release_ending_signals();
    }

private:
    // Counts the call; the fault that applies to it, or nullptr.
    const Fault* next_call(HostCall call);

    struct Armed {
        Fault fault;
        int calls_before;  // uses of its call made before it was added
    };

    platform::FileSystem& inner_;
    std::vector<Armed> faults_;
    std::array<int, platform::kHostCalls> calls_{};
    std::vector<Made> made_;
    int held_ = 0;
};

}  // namespace korvel::testing
