/*
 * Wraps another file system and decides call by call whether to pass a request on or answer it
 * from an armed fault. The forwarding methods first go through next_call(), which counts and
 * records the call, runs the test's hook and then looks for a matching fault. Without a match the
 * inner system does the work and its reply is returned untouched. The free functions build the
 * replies and critical errors that tests put into faults.
 */
#include "support/fault_file_system.hpp"

#include <algorithm>

namespace korvel::testing {

HostReply refusal(int code, int extended) {
    HostReply reply;
    reply.code = code;
    reply.extended = extended;
    return reply;
}

HostReply host_error(int error, HostCall call) { return platform::host_refusal(error, call); }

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

CriticalError sharing_critical(int extended) {
    // Starts from a disk error, so the result is marked as a disk failure, and the extended code
    // alone tells the violations apart.
    CriticalError e = disk_critical(platform::critical::kGeneralFailure);
    e.extended = extended;
    return e;
}

// The pointer returned points into faults_, so it is good only until faults are next added or
// cleared. When several faults match, the one added first wins.
const Fault* FaultFileSystem::next_call(HostCall call) {
    const int total = ++calls_[static_cast<std::size_t>(call)];
    made_.push_back({call, held_ > 0});
    // The hook runs before the faults are searched, so it may add or clear them without leaving a
    // dangling pointer. A fault it adds for this same call starts counting at the next one, since
    // this call is already in the total.
    if (before_call) before_call(call, total);
    for (const Armed& armed : faults_) {
        const Fault& fault = armed.fault;
        // Counts from when the fault was armed. Armed after 3 reads with nth 2 and times 1, it
        // lets the 4th read pass (nth is 1), refuses the 5th (2) and lets the 6th pass (3 is not
        // below 2 + 1).
        const int nth = total - armed.calls_before;
        if (fault.call != call || nth < fault.nth) continue;
        if (fault.times == 0 || nth < fault.nth + fault.times) return &fault;
    }
    return nullptr;
}

HostReply FaultFileSystem::open(std::string_view path, platform::Access access) {
    if (const Fault* f = next_call(HostCall::open)) return f->reply;
    return inner_.open(path, access);
}

HostReply FaultFileSystem::create(std::string_view path) {
    if (const Fault* f = next_call(HostCall::create)) return f->reply;
    return inner_.create(path);
}

HostReply FaultFileSystem::create_with_permissions(std::string_view path, unsigned permissions) {
    // Shares its count and its faults with create(), so a test arming the create call catches both
    // ways of making a file.
    if (const Fault* f = next_call(HostCall::create)) return f->reply;
    return inner_.create_with_permissions(path, permissions);
}

HostReply FaultFileSystem::close(int handle) {
    if (const Fault* f = next_call(HostCall::close)) {
        // The handle is let go all the same, as the host does.
        inner_.close(handle);
        return f->reply;
    }
    return inner_.close(handle);
}

HostReply FaultFileSystem::read(int handle, void* buffer, std::size_t n) {
    if (const Fault* f = next_call(HostCall::read)) return f->reply;
    return inner_.read(handle, buffer, n);
}

HostReply FaultFileSystem::write(int handle, const void* buffer, std::size_t n) {
    if (const Fault* f = next_call(HostCall::write)) {
        // A negative take means a plain refusal. With take 4 and 10 bytes to write, the inner
        // system gets the first 4 and its reply carries the count; a take larger than n passes all
        // n bytes. A take of 0 never reaches the inner system.
        if (f->take < 0) return f->reply;
        const std::size_t part = std::min(n, static_cast<std::size_t>(f->take));
        if (part == 0) return HostReply{};
        return inner_.write(handle, buffer, part);
    }
    return inner_.write(handle, buffer, n);
}

HostReply FaultFileSystem::seek(int handle, long long offset, platform::From from) {
    if (const Fault* f = next_call(HostCall::seek)) return f->reply;
    return inner_.seek(handle, offset, from);
}

HostReply FaultFileSystem::remove(std::string_view path) {
    if (const Fault* f = next_call(HostCall::remove)) return f->reply;
    return inner_.remove(path);
}

HostReply FaultFileSystem::device_information(int handle) {
    if (const Fault* f = next_call(HostCall::device_information)) {
        // With character_device set, the fault's own reply is ignored. The inner system is still
        // asked, so its failure comes through unchanged, and only a successful answer has its
        // whole value replaced.
        if (!f->character_device) return f->reply;
        HostReply reply = inner_.device_information(handle);
        if (reply.ok()) reply.value = platform::kCharacterDevice;
        return reply;
    }
    return inner_.device_information(handle);
}

HostReply FaultFileSystem::set_device_information(int handle, unsigned information) {
    if (const Fault* f = next_call(HostCall::set_device_information)) return f->reply;
    return inner_.set_device_information(handle, information);
}

HostReply FaultFileSystem::find_first(std::string_view pattern, platform::SearchArea& area) {
    if (const Fault* f = next_call(HostCall::find_first)) return f->reply;
    return inner_.find_first(pattern, area);
}

HostReply FaultFileSystem::find_next(platform::SearchArea& area) {
    if (const Fault* f = next_call(HostCall::find_next)) return f->reply;
    return inner_.find_next(area);
}

HostReply FaultFileSystem::current_directory(char drive, std::string& directory) {
    if (const Fault* f = next_call(HostCall::current_directory)) return f->reply;
    return inner_.current_directory(drive, directory);
}

platform::FileIdentity FaultFileSystem::identity(int handle) {
    next_call(HostCall::identity);  // counted; there is no refusal to give
    return inner_.identity(handle);
}

HostReply FaultFileSystem::lock(int handle, bool exclusive) {
    if (const Fault* f = next_call(HostCall::lock)) return f->reply;
    return inner_.lock(handle, exclusive);
}

}  // namespace korvel::testing
