#pragma once
// A file system that answers like another one, except for the calls chosen
// to fail: the Nth call of an operation is refused with a chosen errno, cut
// short, or fails with a critical error, which the host itself cannot
// produce (sharing and lock violations, write-protected disks, printers out
// of paper, drives not ready, ...).

#include <array>
#include <vector>

#include "platform/file_system.hpp"

namespace korvel::platform {

enum class Operation {
    open,
    create,
    close,
    read,
    write,
    seek,
    remove,
    device_information,
    set_device_information,
    find_first,
    find_next,
    current_directory,
};
inline constexpr int kOperations = 12;

struct Fault {
    Operation operation = Operation::open;
    int nth = 1;                     // the first call to fail, counting that operation's calls
                                     // from 1 after the fault was added
    int times = 1;                   // how many calls in a row fail (0: every call from then on)
    int error = 0;                   // the errno to answer with
    bool missing_directory = false;  // with ENOENT: a directory on the way is missing
    CriticalError critical;          // or a critical error
    long long take = -1;             // write: pass this many bytes on and answer with that count
    bool character_device = false;   // device_information: answer that the handle is a device
};

// A critical error of the given failure code on a disk.
CriticalError disk_critical(int code);
// A critical error of the given failure code on a character device.
CriticalError device_critical(int code);
// A sharing (0x20) or lock (0x21) violation reported as a critical error.
CriticalError sharing_critical(int extended);

class FaultFileSystem final : public FileSystem {
public:
    explicit FaultFileSystem(FileSystem& inner) : inner_(inner) {}

    void add(const Fault& fault) { faults_.push_back({fault, calls(fault.operation)}); }
    void clear() { faults_.clear(); }

    // How many calls of the operation were made.
    int calls(Operation operation) const { return calls_[static_cast<std::size_t>(operation)]; }

    Answer open(std::string_view path, Access access) override;
    Answer create(std::string_view path) override;
    Answer close(int handle) override;
    Answer read(int handle, void* buffer, std::size_t n) override;
    Answer write(int handle, const void* buffer, std::size_t n) override;
    Answer seek(int handle, long long offset, From from) override;
    Answer remove(std::string_view path) override;
    Answer device_information(int handle) override;
    Answer set_device_information(int handle, unsigned information) override;
    Answer find_first(std::string_view pattern, SearchArea& area) override;
    Answer find_next(SearchArea& area) override;
    char current_drive() override { return inner_.current_drive(); }
    bool drive_exists(char drive) override { return inner_.drive_exists(drive); }
    Answer current_directory(char drive, std::string& directory) override;

private:
    // Counts the call; the fault that applies to it, or nullptr.
    const Fault* next_call(Operation operation);

    struct Armed {
        Fault fault;
        int calls_before;  // calls of its operation made before it was added
    };

    FileSystem& inner_;
    std::vector<Armed> faults_;
    std::array<int, kOperations> calls_{};
};

}  // namespace korvel::platform
