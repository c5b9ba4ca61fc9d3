// The conversion loop's fast way for common lines against its general way,
// over any document: the whole converter runs twice on an in-memory disk,
// the fast way on and off, and both runs must give the same exit status,
// console bytes and output document. The reads hand the document out in
// pieces of chosen sizes, so that lines, escapes and line ends fall across
// the ends of the buffer anywhere.
//
// Input: one byte for the piece sizes, then the document, in which the
// bytes 0xF5 k b stand for (k + 1) * 128 bytes b (so that short inputs
// reach the string store's limits).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "convert/call_sites.hpp"
#include "convert/converter.hpp"
#include "convert/fast_lines.hpp"
#include "files/text_files.hpp"
#include "frame/program.hpp"
#include "platform/file_system.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace {

using korvel::platform::HostReply;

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
// pieces of the sizes given in turn.
class MemoryFiles final : public korvel::platform::FileSystem {
public:
    std::map<std::string, std::string> files;
    std::vector<std::size_t> pieces{1};

    HostReply open(std::string_view path, korvel::platform::Access) override {
        const std::string key = name_of(path);
        if (files.find(key) == files.end()) return refused(korvel::platform::dos::kNoSuchFile);
        return handle_for(key);
    }
    HostReply create(std::string_view path) override {
        const std::string key = name_of(path);
        files[key].clear();
        return handle_for(key);
    }
    HostReply close(int handle) override {
        open_.erase(handle);
        return given(0);
    }
    HostReply read(int handle, void* buffer, std::size_t n) override {
        Open& o = open_.at(handle);
        const std::string& bytes = files[o.name];
        std::size_t size = std::max<std::size_t>(1, pieces[piece_++ % pieces.size()]);
        size = std::min({size, n, bytes.size() - std::min(bytes.size(), o.at)});
        std::memcpy(buffer, bytes.data() + o.at, size);
        o.at += size;
        return given(static_cast<long long>(size));
    }
    HostReply write(int handle, const void* buffer, std::size_t n) override {
        Open& o = open_.at(handle);
        std::string& bytes = files[o.name];
        if (bytes.size() < o.at + n) bytes.resize(o.at + n);
        std::memcpy(bytes.data() + o.at, buffer, n);
        o.at += n;
        return given(static_cast<long long>(n));
    }
    HostReply seek(int handle, long long offset, korvel::platform::From from) override {
        Open& o = open_.at(handle);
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
    struct Open {
        std::string name;
        std::size_t at = 0;
    };
    static std::string name_of(std::string_view path) {
        const std::size_t slash = path.find_last_of("\\/");
        std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return name;
    }
    HostReply handle_for(const std::string& key) {
        open_[next_] = Open{key, 0};
        return given(next_++);
    }
    std::map<int, Open> open_;
    int next_ = 10;
    std::size_t piece_ = 0;
};

struct Outcome {
    int status = 0;
    std::string console;
    std::string document;
    bool operator==(const Outcome&) const = default;
};

Outcome convert(const std::string& document, const std::vector<std::size_t>& pieces, bool fast) {
    CapturedStreams streams;
    MemoryFiles files;
    files.files["DOC.MTH"] = document;
    files.pieces = pieces;
    korvel::platform::Platform fakes = korvel::platform::current();
    fakes.streams = &streams;
    fakes.files = &files;
    const korvel::platform::Platform previous = korvel::platform::install(fakes);
    korvel::convert::set_fast_lines(fast);
    Outcome outcome;
    outcome.status = korvel::frame::run_program(
        &korvel::convert::run_converter,
        korvel::frame::EndOfRunClose{&korvel::files::close_all_channels, korvel::convert::site::kEndOfRunClose});
    korvel::convert::set_fast_lines(true);
    korvel::platform::install(previous);
    outcome.console = streams.output;
    const auto output = files.files.find("DOC5.MTH");
    outcome.document = output == files.files.end() ? "(none)" : output->second;
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Pieces of a whole host block mostly, sometimes cut short anywhere.
    const std::uint8_t flags = data[0];
    std::vector<std::size_t> pieces;
    if ((flags & 3) == 0) {
        pieces = {std::size_t{1} << 30};
    } else {
        pieces = {static_cast<std::size_t>(1 + (flags >> 2) * 37), std::size_t{1} << 30, static_cast<std::size_t>(1 + flags)};
    }
    std::string document;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xF5 && i + 2 < size) {
            document.append(static_cast<std::size_t>(data[i + 1] + 1) * 128, static_cast<char>(data[i + 2]));
            i += 2;
        } else {
            document.push_back(static_cast<char>(data[i]));
        }
    }
    const Outcome fast = convert(document, pieces, true);
    const Outcome general = convert(document, pieces, false);
    if (!(fast == general)) {
        std::fprintf(stderr, "the fast way: status %d, %zu console bytes, %zu document bytes\n", fast.status,
                     fast.console.size(), fast.document.size());
        std::fprintf(stderr, "the general way: status %d, %zu console bytes, %zu document bytes\n", general.status,
                     general.console.size(), general.document.size());
        std::abort();
    }
    return 0;
}
