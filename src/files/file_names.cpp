/*
 * Recognises device words and brings other names to one normal form. full_path_name first settles
 * the drive and the starting directory, then feeds the remaining characters one by one to a
 * PathBuilder, which writes straight into the result and tracks the component being built. The two
 * entry points do not call each other: a device word given to full_path_name is refused for its
 * colon, so a caller that accepts devices has to ask device_word first.
 */
#include "files/file_names.hpp"

#include <array>

#include "files/refusals.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "platform/dos_names.hpp"
#include "platform/platform.hpp"

namespace korvel::files {
namespace {

using platform::ascii_upper;

constexpr std::size_t kDeviceWordLength = 4;
constexpr std::size_t kNamePart = 8;
constexpr std::size_t kExtension = 3;

struct Word {
    std::string_view text;
    DeviceWord word;
};

// Each text must be four capitals, since only the caller's name is raised before comparing and
// four characters are read from every row.
constexpr std::array<Word, 9> kDeviceWords{{
    {"KYBD", DeviceWord::kybd}, {"SCRN", DeviceWord::scrn}, {"CONS", DeviceWord::cons},
    {"COM1", DeviceWord::com1}, {"COM2", DeviceWord::com2}, {"LPT1", DeviceWord::lpt1},
    {"LPT2", DeviceWord::lpt2}, {"LPT3", DeviceWord::lpt3}, {"PIPE", DeviceWord::pipe},
}};

// The parameter is unsigned so that bytes from 128 up are not taken for negative values below 32;
// they are accepted, as is a space.
bool refused_character(unsigned char c) {
    if (c < 32) return true;
    constexpr std::string_view kRefused = "\"+,:;<=>[]|";
    return kRefused.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

[[noreturn]] void bad_name() { errors::raise_error(errors::kBadFileName); }

// Builds the path one character at a time, by the rules of a component.
class PathBuilder {
public:
    explicit PathBuilder(std::string& path) : path_(path) { start_component(); }

    // Sets `pattern` only for a "*" or "?" that is kept: in "A.TXT*" the star is dropped and the
    // name is no pattern. A separator is written as given, "/" or "\".
    void add(char c, bool& pattern) {
        if (is_separator(c)) {
            if (end_component()) append(c);
            start_component();
            return;
        }
        if (c == '.') {
            add_dot();
            return;
        }
        if (dots_ > 0) bad_name();  // a component that begins with "." holds nothing else
        if (dotted_) {
            if (extension_ == kExtension) return;  // dropped without a word
            ++extension_;
        } else if (name_part_ == kNamePart) {
            // "ABCDEFGHI" becomes "ABCDEFGH.I". The component now counts as dotted, so a "." typed
            // later in it, as in "ABCDEFGHI.TXT", raises 64.
            append('.');  // the ninth character begins the extension
            dotted_ = true;
            extension_ = 1;
        } else {
            ++name_part_;
        }
        if (c == '*' || c == '?') pattern = true;
        append(c);
    }

    void finish() { end_component(); }

private:
    void start_component() {
        component_ = path_.size();
        name_part_ = 0;
        extension_ = 0;
        dots_ = 0;
        dotted_ = false;
    }

    void add_dot() {
        // Holds only while the component consists of nothing but the dots counted so far; after
        // any other character the dot starts an extension.
        if (path_.size() == component_ + dots_ && !dotted_) {
            // Only dots so far: "." or "..".
            if (++dots_ > 2) bad_name();
            append('.');
            return;
        }
        if (dotted_) bad_name();  // a second "."
        dotted_ = true;
        append('.');
    }

    // Resolves "." and ".."; false when the component went away, so that
    // the separator after it is not written.
    bool end_component() {
        if (dots_ == 0) return true;
        // Cutting back to the component's start leaves the path ending in the separator before it,
        // which is why the one that follows is skipped.
        path_.resize(component_);
        if (dots_ == 1) return false;
        if (component_ <= kRoot) bad_name();  // ".." above the root
        // The search starts at component_ - 2 to step over the separator just before the
        // component. For "C:\ABC\.." component_ is 7, the search from index 5 finds index 2, and
        // "C:\" remains.
        const std::size_t before = path_.find_last_of("\\/", component_ - 2);
        path_.resize(before + 1);
        return false;
    }

    // The limit applies at each step, so a path that passes it raises 64 even if a later ".."
    // would have shortened it.
    void append(char c) {
        path_ += c;
        if (path_.size() > kLongestFullPath) bad_name();
    }

    static constexpr std::size_t kRoot = 3;  // "C:\": the first component begins here

    std::string& path_;
    std::size_t component_ = 0;
    std::size_t name_part_ = 0;
    std::size_t extension_ = 0;
    std::size_t dots_ = 0;
    bool dotted_ = false;
};

}  // namespace

DeviceWord device_word(std::string_view name) {
    // Text after the colon is ignored: "com1:x" gives com1, while "COM1" without a colon gives
    // none.
    if (name.size() <= kDeviceWordLength || name[kDeviceWordLength] != ':') return DeviceWord::none;
    for (const Word& w : kDeviceWords) {
        bool same = true;
        for (std::size_t i = 0; i < kDeviceWordLength; ++i) same = same && ascii_upper(name[i]) == w.text[i];
        if (same) return w.word;
    }
    return DeviceWord::none;
}

FullPathName full_path_name(std::string_view name) {
    platform::FileSystem& fs = platform::files();
    std::size_t at = 0;
    char drive = 0;
    if (name.size() >= 2 && name[1] == ':') {
        drive = ascii_upper(name[0]);
        at = 2;
    } else {
        drive = fs.current_drive();
    }
    if (!fs.drive_exists(drive)) errors::raise_error(errors::kDeviceUnavailable);

    FullPathName result;
    std::string& path = result.path;
    path += drive;
    path += ':';
    if (at < name.size() && is_separator(name[at])) {
        path += name[at++];
    } else {
        std::string directory;
        const platform::HostReply reply = fs.current_directory(drive, directory);
        // The host holds its working directory open: with no handle left
        // for it, that is the refusal.
        if (!reply.ok()) {
            errors::raise_error(
                table_number(reply, {{platform::dos::kNoHandleLeft, 0, errors::kTooManyFiles}}, errors::kDeviceUnavailable));
        }
        path += '\\';
        path += directory;
        // At the root the directory may be empty and the path already ends in "\". The builder
        // needs exactly this ending, because its first component starts at the path's current end.
        if (path.back() != '\\') path += '\\';
    }

    PathBuilder builder(path);
    for (; at < name.size(); ++at) {
        const auto c = static_cast<unsigned char>(name[at]);
        // A NUL ends the name; tested first, since refused_character would reject it as a byte
        // below 32.
        if (c == 0) break;
        if (refused_character(c)) bad_name();
        builder.add(ascii_upper(static_cast<char>(c)), result.pattern);
    }
    // Resolves a last "." or "..", which no separator has closed.
    builder.finish();
    return result;
}

}  // namespace korvel::files
