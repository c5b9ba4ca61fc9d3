/*
 * Runs the whole converter against captured streams and a disk held in memory, and returns its
 * status, console text and output document. A copy of the current platform gets the two fakes, is
 * installed for the run, and gives way to the former platform afterwards. The fakes are locals of
 * convert_on_memory_disk, so the former platform must be back before that function returns. The
 * read and write counters belong to the disk object, so each run numbers its calls afresh.
 */
#include "support/disk_faults_run.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "convert/call_sites.hpp"
#include "convert/converter.hpp"
#include "convert/fast_lines.hpp"
#include "files/text_files.hpp"
#include "frame/program.hpp"
#include "platform/file_system.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::fuzzing {
namespace {

using korvel::platform::HostReply;
using korvel::platform::Platform;

HostReply given(long long value) {
    HostReply reply;
    reply.value = value;
    return reply;
}

HostReply refused(int code) {
    HostReply reply;
    reply.code = code;
    return reply;
}

// Standard streams that answer the prompt with Enter and keep the output.
class CapturedStreams final : public korvel::platform::Streams {
public:
    std::string output;
    std::size_t input_at = 0;

    unsigned version() override { return 500; }
    std::string command_tail() override { return "DOC"; }
    bool is_console(int) override { return false; }
    long read(int, void* buffer, std::size_t n) override {
        static const char kEnter[] = "\r\n";
        // The inner min holds input_at to the two bytes of Enter (sizeof counts the closing NUL
        // too), so the subtraction cannot wrap. Reads of one byte give CR, then LF, then a count
        // of 0 for the end of input.
        const std::size_t count = std::min(n, sizeof kEnter - 1 - std::min(input_at, sizeof kEnter - 1));
        std::memcpy(buffer, kEnter + input_at, count);
        input_at += count;
        return static_cast<long>(count);
    }
    long write(int, const void* buffer, std::size_t n) override {
        output.append(static_cast<const char*>(buffer), n);
        return static_cast<long>(n);
    }
    void begin_run() override {}
    void end_run() override {}
};

// A disk in memory: files by the last component of their names, read in
// pieces of the sizes given in turn. Once the input DOC.MTH is open, the
// read call numbered `failing_read` on it, or the write call numbered
// `failing_write` on the output DOC5.MTH, is refused (from 1; 0 for none).
class MemoryFiles final : public korvel::platform::FileSystem {
public:
    std::map<std::string, std::string> files;
    std::vector<std::size_t> pieces{1};
    int failing_read = 0;
    int failing_write = 0;

    HostReply open(std::string_view path, korvel::platform::Access) override {
        const std::string key = name_of(path);
        if (files.find(key) == files.end()) return refused(korvel::platform::dos::kNoSuchFile);
        // From here on writes to the output are counted; those made before the input was opened
        // are not.
        if (key == kInput) input_opened_ = true;
        return handle_for(key);
    }
    HostReply create(std::string_view path) override {
        const std::string key = name_of(path);
        // Indexing makes the entry if it is new, and clear empties one that was there, so an
        // existing file is truncated and create is never refused.
        files[key].clear();
        return handle_for(key);
    }
    HostReply close(int handle) override {
        open_.erase(handle);
        return given(0);
    }
    HostReply read(int handle, void* buffer, std::size_t n) override {
        Open& o = open_.at(handle);
        // The name is tested first, so reads of other files do not move the count. A refused read
        // leaves the position and the piece sizes as they were, and since the count has moved on,
        // a repeated call goes through.
        if (o.name == kInput && ++reads_ == failing_read) return refused(korvel::platform::dos::kAccessDenied);
        const std::string& bytes = files[o.name];
        // One piece counter serves all handles, and it moves on even for a read at the end of a
        // file. A size of 0 is raised to 1, since a reply of no bytes would pass for the end of
        // the file. The list must not be empty, as its size is the divisor.
        std::size_t size = std::max<std::size_t>(1, pieces[piece_++ % pieces.size()]);
        // Capped by the request and by the bytes left, where a position past the end counts as
        // none left. With pieces of 3, a file of 5 bytes and requests of 512, the reads give 3, 2
        // and 0.
        size = std::min({size, n, bytes.size() - std::min(bytes.size(), o.at)});
        std::memcpy(buffer, bytes.data() + o.at, size);
        o.at += size;
        return given(static_cast<long long>(size));
    }
    HostReply write(int handle, const void* buffer, std::size_t n) override {
        Open& o = open_.at(handle);
        // The order of the tests keeps the numbering: the count rises only for the output and only
        // once the input is open. It is 1 at the first such write, so a failing_write of 0 never
        // matches.
        if (o.name == kOutput && input_opened_ && ++writes_ == failing_write) return refused(korvel::platform::dos::kAccessDenied);
        std::string& bytes = files[o.name];
        // The file grows only when the write reaches past its end: 4 bytes at position 8 of a
        // 10-byte file make it 12. After a seek beyond the end, resize fills the gap with zero
        // bytes.
        if (bytes.size() < o.at + n) bytes.resize(o.at + n);
        std::memcpy(bytes.data() + o.at, buffer, n);
        o.at += n;
        return given(static_cast<long long>(n));
    }
    HostReply seek(int handle, long long offset, korvel::platform::From from) override {
        Open& o = open_.at(handle);
        // An offset from the end is added to the present size, so -1 on 10 bytes gives position 9;
        // with any other origin the offset itself is the position.
        o.at = static_cast<std::size_t>(offset + (from == korvel::platform::From::end ? static_cast<long long>(files[o.name].size()) : 0));
        return given(static_cast<long long>(o.at));
    }
    HostReply remove(std::string_view path) override {
        files.erase(name_of(path));
        return given(0);
    }
    HostReply device_information(int) override { return given(0x02); }
    HostReply set_device_information(int, unsigned) override { return given(0); }
    HostReply find_first(std::string_view pattern, korvel::platform::SearchArea& area) override {
        const std::string key = name_of(pattern);
        // The name is looked up as it stands, without wildcards, so a search has one match at most
        // and find_next can always refuse.
        if (files.find(key) == files.end()) return refused(korvel::platform::dos::kNoSuchFile);
        area.name = key;
        area.pending.clear();
        return given(0);
    }
    HostReply find_next(korvel::platform::SearchArea&) override { return refused(korvel::platform::dos::kNoSuchFile); }
    char current_drive() override { return korvel::platform::kHostDrive; }
    bool drive_exists(char drive) override { return drive == korvel::platform::kHostDrive; }
    HostReply current_directory(char, std::string& directory) override {
        directory = "WORK";
        return given(0);
    }

private:
    static constexpr const char* kInput = "DOC.MTH";
    static constexpr const char* kOutput = "DOC5.MTH";
    struct Open {
        std::string name;
        std::size_t at = 0;
    };
    static std::string name_of(std::string_view path) {
        // Only the part after the last slash of either kind counts, in capitals, so the same file
        // name in two directories is one file here.
        const std::size_t slash = path.find_last_of("\\/");
        std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return name;
    }
    HostReply handle_for(const std::string& key) {
        // Numbers go up and are not given out again, so a closed handle cannot reach a file opened
        // later; using it makes open_.at throw.
        open_[next_] = Open{key, 0};
        return given(next_++);
    }
    std::map<int, Open> open_;
    int next_ = 10;
    std::size_t piece_ = 0;
    int reads_ = 0;
    int writes_ = 0;
    bool input_opened_ = false;
};

}  // namespace

Outcome convert_on_memory_disk(const std::string& document, const DiskFaults& faults, bool fast) {
    CapturedStreams streams;
    MemoryFiles files;
    files.files["DOC.MTH"] = document;
    files.pieces = faults.pieces;
    files.failing_read = faults.failing_read;
    files.failing_write = faults.failing_write;
    // Starting from the current platform keeps its other services in place; only streams and files
    // are exchanged.
    Platform fakes = korvel::platform::current();
    fakes.streams = &streams;
    fakes.files = &files;
    const Platform previous = korvel::platform::install(fakes);
    korvel::convert::set_fast_lines(fast);
    Outcome outcome;
    outcome.status = korvel::frame::run_program(
        &korvel::convert::run_converter,
        korvel::frame::EndOfRunClose{&korvel::files::close_all_channels, korvel::convert::site::kEndOfRunClose});
    // The setting outlasts the run, so it is put to on here, whatever it was before the call.
    korvel::convert::set_fast_lines(true);
    korvel::platform::install(previous);
    outcome.console = streams.output;
    const auto output = files.files.find("DOC5.MTH");
    // The marker tells an output that was never created, or was removed, from one that is empty.
    outcome.document = output == files.files.end() ? "(none)" : output->second;
    return outcome;
}

}  // namespace korvel::fuzzing
