#pragma once
// A disk in memory for whole runs: documents by full path name, the letters
// a to z taken as capitals, in the current directory C:\WORK\DOCS. It keeps
// every name a call was made for, and how many calls touched a document.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"

namespace korvel::fuzzing {

class MemoryDisk final : public platform::FileSystem {
public:
    std::map<std::string, std::string> documents;  // full path name (capitals) -> bytes
    std::vector<std::string> touched;              // the names of open, create, remove and search calls

    platform::HostReply open(std::string_view path, platform::Access access) override;
    platform::HostReply create(std::string_view path) override;
    platform::HostReply close(int handle) override;
    platform::HostReply read(int handle, void* buffer, std::size_t n) override;
    platform::HostReply write(int handle, const void* buffer, std::size_t n) override;
    platform::HostReply seek(int handle, long long offset, platform::From from) override;
    platform::HostReply remove(std::string_view path) override;
    platform::HostReply device_information(int handle) override;
    platform::HostReply set_device_information(int, unsigned) override { return {}; }
    platform::HostReply find_first(std::string_view pattern, platform::SearchArea& area) override;
    platform::HostReply find_next(platform::SearchArea& area) override;
    char current_drive() override { return platform::kHostDrive; }
    bool drive_exists(char drive) override { return drive == platform::kHostDrive; }
    platform::HostReply current_directory(char, std::string& directory) override;

    // The key of a full path name.
    static std::string key(std::string_view path);

private:
    struct Open {
        std::string name;
        std::size_t at = 0;
    };
    std::map<int, Open> open_;
    int next_handle_ = 5;
};

}  // namespace korvel::fuzzing
