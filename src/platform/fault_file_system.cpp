/*
 * Puts chosen failures in front of an inner file system. Each operation defined here first asks
 * next_call, which counts the call and looks for a fault that applies; with none, the call is
 * passed on unchanged. A fault mostly answers without reaching the inner file system, but a failed
 * close, a shortened write and a pretended character device still call it.
 */
#include "platform/fault_file_system.hpp"

#include <algorithm>

namespace korvel::platform {
namespace {

// The errno and the critical error are both copied as given, with no check that only one is set.
Answer failure(const Fault& fault) {
    Answer answer;
    answer.error = fault.error;
    answer.missing_directory = fault.missing_directory;
    answer.critical = fault.critical;
    return answer;
}

}  // namespace

CriticalError disk_critical(int code) {
    CriticalError e;
    e.reported = true;
    e.code = code;
    e.disk = true;
    return e;
}

CriticalError device_critical(int code) {
    CriticalError e;
    e.reported = true;
    e.code = code;
    e.disk = false;
    e.attributes = 0;  // bit 7 clear: a character device
    return e;
}

// The failure code is the same for both kinds of violation; only extended tells them apart.
CriticalError sharing_critical(int extended) {
    CriticalError e = disk_critical(critical::kGeneralFailure);
    e.extended = extended;
    return e;
}

// The result points into faults_, so it holds only until add or clear changes the list; the
// callers use it at once.
const Fault* FaultFileSystem::next_call(Operation operation) {
    // Counted before the search, so calls that are made to fail count too.
    const int total = ++calls_[static_cast<std::size_t>(operation)];
    for (const Armed& armed : faults_) {
        const Fault& fault = armed.fault;
        // Renumbers the call from when the fault was added: with 3 calls before it, the 5th call
        // in total is its call 2.
        const int call = total - armed.calls_before;
        if (fault.operation != operation || call < fault.nth) continue;
        // With nth 2 and times 3, calls 2, 3 and 4 fail and call 5 no longer does. When several
        // faults apply, the one added first wins.
        if (fault.times == 0 || call < fault.nth + fault.times) return &fault;
    }
    return nullptr;
}

Answer FaultFileSystem::open(std::string_view path, Access access) {
    if (const Fault* f = next_call(Operation::open)) return failure(*f);
    return inner_.open(path, access);
}

Answer FaultFileSystem::create(std::string_view path) {
    if (const Fault* f = next_call(Operation::create)) return failure(*f);
    return inner_.create(path);
}

Answer FaultFileSystem::close(int handle) {
    if (const Fault* f = next_call(Operation::close)) {
        // The handle is let go all the same, as the host does.
        inner_.close(handle);
        // The answer of the inner close is dropped for the fault's.
        return failure(*f);
    }
    return inner_.close(handle);
}

Answer FaultFileSystem::read(int handle, void* buffer, std::size_t n) {
    if (const Fault* f = next_call(Operation::read)) return failure(*f);
    return inner_.read(handle, buffer, n);
}

Answer FaultFileSystem::write(int handle, const void* buffer, std::size_t n) {
    if (const Fault* f = next_call(Operation::write)) {
        // A negative take refuses the write outright; this test also keeps the cast below from
        // turning it into a huge count.
        if (f->take < 0) return failure(*f);
        // With n 10 and take 4, 4 bytes go on; with take 20, all 10 do.
        const std::size_t part = std::min(n, static_cast<std::size_t>(f->take));
        // The inner file system is not called for an empty write.
        if (part == 0) return Answer{};
        return inner_.write(handle, buffer, part);
    }
    return inner_.write(handle, buffer, n);
}

Answer FaultFileSystem::seek(int handle, long long offset, From from) {
    if (const Fault* f = next_call(Operation::seek)) return failure(*f);
    return inner_.seek(handle, offset, from);
}

Answer FaultFileSystem::remove(std::string_view path) {
    if (const Fault* f = next_call(Operation::remove)) return failure(*f);
    return inner_.remove(path);
}

Answer FaultFileSystem::device_information(int handle) {
    if (const Fault* f = next_call(Operation::device_information)) {
        if (!f->character_device) return failure(*f);
        Answer answer = inner_.device_information(handle);
        // Replaces the whole value, so other bits of the inner answer are lost; an inner failure
        // goes back as it is.
        if (answer.ok()) answer.value = kCharacterDevice;
        return answer;
    }
    return inner_.device_information(handle);
}

Answer FaultFileSystem::set_device_information(int handle, unsigned information) {
    if (const Fault* f = next_call(Operation::set_device_information)) return failure(*f);
    return inner_.set_device_information(handle, information);
}

Answer FaultFileSystem::find_first(std::string_view pattern, SearchArea& area) {
    if (const Fault* f = next_call(Operation::find_first)) return failure(*f);
    return inner_.find_first(pattern, area);
}

Answer FaultFileSystem::find_next(SearchArea& area) {
    // A refusal leaves area as it was, so a later call that is passed on resumes at the same
    // entry.
    if (const Fault* f = next_call(Operation::find_next)) return failure(*f);
    return inner_.find_next(area);
}

Answer FaultFileSystem::current_directory(char drive, std::string& directory) {
    if (const Fault* f = next_call(Operation::current_directory)) return failure(*f);
    return inner_.current_directory(drive, directory);
}

}  // namespace korvel::platform
