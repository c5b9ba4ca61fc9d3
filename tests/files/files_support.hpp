#pragma once
// Shared pieces of the text-file layer's tests: a fixture that works in a
// fresh directory made the current one, and helpers that run a step and
// give the error it raised.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "strings/byte_string.hpp"
#include "support/fault_file_system.hpp"
#include "support/fake_streams.hpp"
#include "support/korvel_run.hpp"

namespace korvel::testing {

// The error number a step raised, or 0.
int raised(const std::function<void()>& step);

// Every line of a reading channel, read the way the converter reads them.
std::vector<std::string> read_all_lines(int channel);

// A fresh directory made the current one, a fresh string store, and every
// channel closed again at the end (the store must then hold no record).
class FilesTest : public ::testing::Test {
protected:
    FilesTest();
    ~FilesTest() override;
    std::string path(const std::string& name) const { return dir_.file(name); }
    const std::string& dir() const { return dir_.path(); }
    // The full path name of a name in the directory ("C:\tmp\...\NAME").
    std::string dos_path(const std::string& name) const;
    FakeStreams& streams() { return streams_.streams(); }

private:
    FakeStreamsScope streams_;
    TempDir dir_;
    CurrentDirectory cwd_;
};

// A FilesTest whose file services are the host's behind a FaultFileSystem.
class FaultFilesTest : public FilesTest {
protected:
    FaultFilesTest();
    ~FaultFilesTest() override;
    testing::FaultFileSystem faults{platform::host_file_system()};

private:
    platform::Platform previous_;
};

// Fills the string store so that exactly `free` bytes stay free, for the
// lifetime of the scope.
class StoreFill {
public:
    explicit StoreFill(int free);
    ~StoreFill();
    StoreFill(const StoreFill&) = delete;
    StoreFill& operator=(const StoreFill&) = delete;

private:
    int taken_;
};

// The number of open file descriptors of this process.
int open_descriptors();

}  // namespace korvel::testing
