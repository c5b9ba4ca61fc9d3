// Every step of the converter that can fail shows its own address in the
// error report. Each row below makes one step fail, through a real condition
// where one exists (a missing document, an exhausted string store, an empty
// answer) and through the platform seam where the host cannot be made to
// fail on demand (a refused close, a device that takes no byte, memory that
// runs out while a console line is written), and runs the whole program
// around the converter.

#include <gtest/gtest.h>


#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/call_sites.hpp"
#include "convert/converter.hpp"
#include "errors/call_site.hpp"
#include "files/text_files.hpp"
#include "frame/program.hpp"
#include "platform/file_system.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"
#include "strings/string_store.hpp"
#include "support/korvel_run.hpp"

namespace korvel::convert {
namespace {

using errors::CallSite;
using platform::HostCall;
using platform::HostReply;
using site::Step;

bool same_site(CallSite a, CallSite b) { return a.segment == b.segment && a.offset == b.offset; }

std::string address(CallSite s) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", s.segment, s.offset);
    return text;
}

// Standard streams of one run: both sides redirected, a scripted standard
// input, and memory that runs out at the first write made at a chosen call
// site.
class RunStreams final : public platform::Streams {
public:
    std::string tail;
    std::string input;
    std::string output;
    bool out_of_memory_armed = false;
    CallSite out_of_memory_at{};

    unsigned version() override { return 500; }
    std::string command_tail() override { return tail; }
    bool is_console(int) override { return false; }
    long read(int, void* buffer, std::size_t n) override {
        const std::size_t count = std::min(n, input.size() - input_at_);
        std::memcpy(buffer, input.data() + input_at_, count);
        input_at_ += count;
        return static_cast<long>(count);
    }
    long write(int, const void* buffer, std::size_t n) override {
        if (out_of_memory_armed && same_site(errors::current_call_site(), out_of_memory_at)) {
            out_of_memory_armed = false;
            throw std::bad_alloc();
        }
        output.append(static_cast<const char*>(buffer), n);
        return static_cast<long>(n);
    }
    void begin_run() override {}
    void end_run() override {}

private:
    std::size_t input_at_ = 0;
};

// The host's file system, except for the first call of one kind made while
// the converter stands at one call site.
struct SiteFault {
    HostCall call;
    Step at;
    HostReply reply;                // answered instead of the call
    bool character_device = false;  // device_information: the handle is a device
    long long take = -1;            // write: pass this many bytes on and answer with that count
};

class SiteFaults final : public platform::FileSystem {
public:
    explicit SiteFaults(std::vector<SiteFault> faults) : faults_(std::move(faults)) {}

    HostReply open(std::string_view path, platform::Access access) override {
        if (const SiteFault* f = due(HostCall::open)) return f->reply;
        return inner_.open(path, access);
    }
    HostReply create(std::string_view path) override {
        if (const SiteFault* f = due(HostCall::create)) return f->reply;
        return inner_.create(path);
    }
    HostReply close(int handle) override {
        if (const SiteFault* f = due(HostCall::close)) {
            inner_.close(handle);  // the handle goes all the same
            return f->reply;
        }
        return inner_.close(handle);
    }
    HostReply read(int handle, void* buffer, std::size_t n) override {
        if (const SiteFault* f = due(HostCall::read)) return f->reply;
        return inner_.read(handle, buffer, n);
    }
    HostReply write(int handle, const void* buffer, std::size_t n) override {
        if (const SiteFault* f = due(HostCall::write)) {
            if (f->take < 0) return f->reply;
            HostReply short_write;
            if (f->take > 0) short_write = inner_.write(handle, buffer, static_cast<std::size_t>(f->take));
            return short_write;
        }
        return inner_.write(handle, buffer, n);
    }
    HostReply seek(int handle, long long offset, platform::From from) override {
        if (const SiteFault* f = due(HostCall::seek)) return f->reply;
        return inner_.seek(handle, offset, from);
    }
    HostReply remove(std::string_view path) override {
        if (const SiteFault* f = due(HostCall::remove)) return f->reply;
        return inner_.remove(path);
    }
    HostReply device_information(int handle) override {
        HostReply reply = inner_.device_information(handle);
        if (const SiteFault* f = due(HostCall::device_information)) {
            if (!f->character_device) return f->reply;
            if (reply.ok()) reply.value = platform::kCharacterDevice;
        }
        return reply;
    }
    HostReply set_device_information(int handle, unsigned information) override {
        if (const SiteFault* f = due(HostCall::set_device_information)) return f->reply;
        return inner_.set_device_information(handle, information);
    }
    HostReply find_first(std::string_view pattern, platform::SearchArea& area) override {
        if (const SiteFault* f = due(HostCall::find_first)) return f->reply;
        return inner_.find_first(pattern, area);
    }
    HostReply find_next(platform::SearchArea& area) override {
        if (const SiteFault* f = due(HostCall::find_next)) return f->reply;
        return inner_.find_next(area);
    }
    char current_drive() override { return inner_.current_drive(); }
    bool drive_exists(char drive) override { return inner_.drive_exists(drive); }
    HostReply current_directory(char drive, std::string& directory) override {
        if (const SiteFault* f = due(HostCall::current_directory)) return f->reply;
        return inner_.current_directory(drive, directory);
    }
    platform::FileIdentity identity(int handle) override { return inner_.identity(handle); }
    HostReply lock(int handle, bool exclusive) override { return inner_.lock(handle, exclusive); }

private:
    // The fault for this call, used up; or nullptr.
    const SiteFault* due(HostCall call) {
        for (std::size_t i = 0; i < faults_.size(); ++i) {
            const SiteFault& f = faults_[i];
            if (used_.count(i) == 0 && f.call == call && same_site(errors::current_call_site(), site::at(f.at))) {
                used_.insert(i);
                return &f;
            }
        }
        return nullptr;
    }

    platform::FileSystem& inner_ = platform::host_file_system();
    std::vector<SiteFault> faults_;
    std::set<std::size_t> used_;
};

// One whole run of the program in a fresh current directory.
struct RunSetup {
    std::string tail = "doc";
    std::string input = "\r";
    std::map<std::string, std::string> documents;  // name -> bytes
    std::vector<SiteFault> faults;
    int store_free = -1;  // when >= 0: the string store leaves only this much room
    Step out_of_memory_at = Step::first_empty_line;
    bool out_of_memory = false;
};

struct Outcome {
    int status = -1;
    std::string output;
};

int g_store_free = -1;

void converter_in_a_tight_store() {
    if (g_store_free >= 0) strings::store_charge(strings::store_free_room() - g_store_free);
    run_converter();
}

Outcome run(const RunSetup& r) {
    testing::TempDir dir;
    for (const auto& [name, bytes] : r.documents) testing::write_file(dir.file(name), bytes);
    testing::CurrentDirectory cwd(dir.path());
    RunStreams streams;
    streams.tail = r.tail;
    streams.input = r.input;
    streams.out_of_memory_armed = r.out_of_memory;
    streams.out_of_memory_at = site::at(r.out_of_memory_at);
    SiteFaults files(r.faults);
    const platform::Platform previous = platform::install({&streams, &files, platform::current().terminal});
    g_store_free = r.store_free;
    Outcome outcome;
    outcome.status = frame::run_program(&converter_in_a_tight_store,
                                        frame::EndOfRunClose{&files::close_all_channels, site::kEndOfRunClose});
    outcome.output = streams.output;
    g_store_free = -1;
    platform::install(previous);
    return outcome;
}

// The addresses of the reports a run wrote, in order.
std::vector<std::string> reported_addresses(const std::string& output) {
    std::vector<std::string> found;
    constexpr std::string_view kAt = " in module KORVEL   at address ";
    for (std::size_t at = output.find(kAt); at != std::string::npos; at = output.find(kAt, at + 1)) {
        found.push_back(output.substr(at + kAt.size(), 9));
    }
    return found;
}

HostReply refused(int code, int extended = 0) {
    HostReply reply;
    reply.code = code;
    reply.extended = extended;
    return reply;
}

// A continued run, the line that ends it and a line with an escape: each
// line is long enough that the step that keeps it takes more room than the
// continuation test before it.
const std::string kDocument = "AAAAAAAAAA~\r\nBBBBBBBBBB\r\n\x7f" "03b1 and more\r\n";

struct Row {
    Step step;
    const char* message;
    RunSetup run;
};

std::vector<Row> rows() {
    namespace dos = platform::dos;
    std::vector<Row> rows;
    const auto add = [&rows](Step step, const char* message, RunSetup r) {
        if (r.documents.empty()) r.documents["DOC.MTH"] = kDocument;
        rows.push_back({step, message, std::move(r)});
    };
    RunSetup r;

    r = RunSetup{};
    r.out_of_memory = true;
    r.out_of_memory_at = Step::first_empty_line;
    add(Step::first_empty_line, "Out of memory", r);
    r.out_of_memory_at = Step::second_empty_line;
    add(Step::second_empty_line, "Out of memory", r);

    r = RunSetup{};
    r.tail = "abcdefgh";
    r.out_of_memory = true;
    r.out_of_memory_at = Step::first_refusal;
    add(Step::first_refusal, "Out of memory", r);
    r.out_of_memory_at = Step::second_refusal;
    add(Step::second_refusal, "Out of memory", r);
    r = RunSetup{};
    r.tail = "abcdefgh";
    r.input = "";
    add(Step::refusal_prompt, "Input past end of file", r);

    r = RunSetup{};
    r.tail = "lpt1:";
    add(Step::clear_open, "Bad file mode", r);

    // The old output is a device that takes no byte.
    r = RunSetup{};
    r.faults = {{HostCall::device_information, Step::clear_open, {}, true},
                {HostCall::write, Step::clear_write, {}, false, 0}};
    add(Step::clear_write, "Device I/O error", r);

    r = RunSetup{};
    r.faults = {{HostCall::close, Step::clear_close, refused(dos::kAccessDenied)}};
    add(Step::clear_close, "Path/File access error", r);

    r = RunSetup{};
    r.faults = {{HostCall::remove, Step::clear_delete, refused(dos::kAccessDenied)}};
    add(Step::clear_delete, "Path/File access error", r);

    r = RunSetup{};
    r.documents["OTHER.MTH"] = "";
    add(Step::open_input, "File not found", r);

    r = RunSetup{};
    r.faults = {{HostCall::open, Step::open_output, refused(dos::kNoHandleLeft)}};
    add(Step::open_output, "Too many files", r);

    r = RunSetup{};
    r.faults = {{HostCall::read, Step::end_test, refused(dos::kAccessDenied, dos::kLockViolation)}};
    add(Step::end_test, "Permission denied", r);

    // A line this long meets the store before the string limit.
    r = RunSetup{};
    r.documents["DOC.MTH"] = std::string(33000, 'x') + "\r\n";
    add(Step::read_line, "Out of string space", r);

    // The output is a device that takes no byte of the first line.
    r = RunSetup{};
    r.faults = {{HostCall::device_information, Step::open_output, {}, true},
                {HostCall::write, Step::write_line, {}, false, 0}};
    add(Step::write_line, "Device I/O error", r);

    r = RunSetup{};
    r.faults = {{HostCall::close, Step::close_all, refused(dos::kAccessDenied)}};
    add(Step::close_all, "Path/File access error", r);

    r = RunSetup{};
    r.out_of_memory = true;
    r.out_of_memory_at = Step::closing_message;
    add(Step::closing_message, "Out of memory", r);

    r = RunSetup{};
    r.input = "";
    add(Step::closing_prompt, "Input past end of file", r);
    return rows;
}

TEST(CallSites, EachStepThatFailsShowsItsOwnAddress) {
    for (const Row& row : rows()) {
        const CallSite expected = site::at(row.step);
        const Outcome outcome = run(row.run);
        const std::string what = std::string(site::kTable[static_cast<std::size_t>(row.step)].what);
        EXPECT_EQ(outcome.status, 255) << what;
        const std::string report = std::string("\r\n") + row.message + " in module KORVEL   at address " +
                                   address(expected) + "\r\n";
        EXPECT_NE(outcome.output.find(report), std::string::npos) << what << "\n" << outcome.output;
        EXPECT_EQ(reported_addresses(outcome.output).size(), 1u) << what << "\n" << outcome.output;
    }
}

// A close that fails in the ending sequence gets a report of its own, at the
// address of the end-of-run close, after the report that began the ending.
TEST(CallSites, AFailedCloseOfTheEndingShowsTheEndOfRunAddress) {
    namespace dos = platform::dos;
    RunSetup r;
    r.documents["DOC.MTH"] = kDocument;
    r.faults = {{HostCall::read, Step::end_test, refused(dos::kAccessDenied)},
                {HostCall::close, Step::end_of_run_close, refused(dos::kAccessDenied)}};
    const Outcome outcome = run(r);
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(reported_addresses(outcome.output),
              (std::vector<std::string>{address(site::kEndTest), address(site::kEndOfRunClose)}));
}

// The steps that an exhausted store stops.
constexpr Step kStoreSteps[] = {Step::take_tail,   Step::cut_at_dot,        Step::output_name,
                                Step::input_name,  Step::clear_open,        Step::read_line,
                                Step::continuation_test, Step::join_continued, Step::join_complete,
                                Step::translate};

// A string store that leaves less and less room stops the run at every step
// that takes room from it, each time at that step's address.
TEST(CallSites, AnExhaustedStoreStopsEachStepThatTakesRoom) {
    std::set<std::string> seen;
    // With an extension the cut at the dot takes room first; without one,
    // forming the two names does.
    for (const char* tail : {"doc.mth", "doc"}) {
        for (int free = 0; free <= 2000; ++free) {
            RunSetup r;
            r.tail = tail;
            r.documents["DOC.MTH"] = kDocument;
            r.store_free = free;
            const Outcome outcome = run(r);
            for (const std::string& a : reported_addresses(outcome.output)) seen.insert(a);
            if (outcome.status == 0) break;
        }
    }
    for (Step step : kStoreSteps) {
        EXPECT_EQ(seen.count(address(site::at(step))), 1u) << site::kTable[static_cast<std::size_t>(step)].what;
    }
}

// Two steps only mark where the converter stands and take nothing that can
// fail: finding the dot reads the name, emptying the pending line releases
// it. Every other address is provoked above.
TEST(CallSites, EveryAddressOfTheTableIsProvokedOrCannotFail) {
    std::set<std::string> provoked;
    for (const Row& row : rows()) provoked.insert(address(site::at(row.step)));
    for (Step step : kStoreSteps) provoked.insert(address(site::at(step)));
    provoked.insert(address(site::kEndOfRunClose));
    const std::set<Step> cannot_fail = {Step::find_dot, Step::empty_pending};
    for (const site::SiteRow& row : site::kTable) {
        if (cannot_fail.count(row.step) != 0) continue;
        EXPECT_EQ(provoked.count(address(row.site)), 1u) << row.what;
    }
}

}  // namespace
}  // namespace korvel::convert
