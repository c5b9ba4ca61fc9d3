// Opening a document on a channel, for reading or for appending.

#include <algorithm>
#include <string>

#include "files/channel_table.hpp"
#include "files/file_names.hpp"
#include "files/line_scan.hpp"
#include "files/refusals.hpp"
#include "files/text_files.hpp"
#include "files/transfer.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "platform/platform.hpp"

namespace korvel::files {
namespace {

using platform::Access;
using platform::HostReply;
namespace dos = platform::dos;
using platform::From;

constexpr long long kTailSearched = 128;  // bytes searched for the end mark when appending

[[noreturn]] void raise_error(int number) { errors::raise_error(number); }

// What opening a device word is refused with.
[[noreturn]] void refuse_device(DeviceWord word) {
    switch (word) {
    case DeviceWord::com1:
    case DeviceWord::com2:
        // No document name the converter forms is valid serial-port settings.
        raise_error(errors::kBadFileName);
    case DeviceWord::pipe:
        raise_error(errors::kFeatureRemoved);
    default:
        raise_error(errors::kBadFileMode);
    }
}

// The name checks of both open operations: the device word the name is, or
// else (none) its full path name, which may hold no pattern.
DeviceWord check_name(std::string_view name, FullPathName& full) {
    if (name.empty()) raise_error(errors::kBadFileNameOrNumber);
    const DeviceWord word = device_word(name);
    if (word == DeviceWord::none) {
        full = full_path_name(name);
        if (full.pattern) raise_error(errors::kBadFileName);
    }
    return word;
}

// The checks both open operations make before they ask anything of the
// system; the full path name to open.
std::string checked_name(std::string_view name, int channel, Mode mode) {
    if (channel < 0 || channel > kLastChannel) raise_error(errors::kBadFileNameOrNumber);
    FullPathName full;
    const DeviceWord word = check_name(name, full);
    if (channel == 0) raise_error(errors::kBadFileNameOrNumber);
    if (find_channel(channel) != nullptr) raise_error(errors::kFileAlreadyOpen);
    if (word != DeviceWord::none) refuse_device(word);
    // One document may be open for reading on several channels, and on no
    // other channel while it is open for appending or writing.
    if (open_elsewhere(full.path, mode == Mode::reading)) raise_error(errors::kFileAlreadyOpen);
    return std::move(full.path);
}

// The same check by the identity of the document just opened, so that two
// names of one file conflict as one name does; then the document's lock,
// taken before a byte of it is read or written. Either refusal closes the
// handle.
void claim_document(const LooseHandle& handle, const platform::FileIdentity& identity, Mode mode) {
    if (open_elsewhere(identity, mode == Mode::reading)) raise_error(errors::kFileAlreadyOpen);
    const HostReply locked = platform::files().lock(handle.handle(), mode != Mode::reading);
    if (!locked.ok()) raise_error(table_number(locked, {}, kDenied));
}

// A character device gets a 1-byte buffer, and a channel appending to one
// becomes a writing channel.
void device_test(ChannelRecord& record) {
    platform::FileSystem& fs = platform::files();
    const HostReply info = fs.device_information(record.handle);
    if (!info.ok()) raise_error(refusal_number(info, errors::kDeviceIoError));
    const auto information = static_cast<unsigned>(info.value);
    if ((information & platform::kCharacterDevice) == 0) return;
    const HostReply raw = fs.set_device_information(record.handle, (information | platform::kRawMode) & 0xFFu);
    if (!raw.ok()) raise_error(refusal_number(raw, errors::kDeviceIoError));
    shrink_to_device_buffer(record);
    record.character_device = true;
    if (record.mode == Mode::appending) record.mode = Mode::writing;
}

// Opening with write access only, after read and write access was refused:
// even when it succeeds the end mark cannot be searched.
[[noreturn]] void open_write_only(const std::string& path) {
    platform::FileSystem& fs = platform::files();
    const HostReply handle = fs.open(path, Access::write);
    if (handle.ok()) {
        fs.close(static_cast<int>(handle.value));
        raise_error(errors::kPathFileAccessError);
    }
    raise_error(table_number(handle, {{dos::kAccessDenied, 0, kDenied}}, errors::kPathFileAccessError));
}

// A document that another process made (or changed) while this run was
// on its way to it: a sharing violation.
[[noreturn]] void made_meanwhile() { raise_error(errors::kPermissionDenied); }

// The read and write bits of a document this run creates: those of the
// document open for reading on the lowest channel, as a copy of it gets
// them; everyone's beside a device; the owner's alone while no document is
// open for reading (the clearing step's file).
unsigned creation_permissions() {
    for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
        const ChannelRecord* record = find_channel(channel);
        if (record == nullptr || record->mode != Mode::reading) continue;
        return record->identity.known ? record->identity.permissions : platform::kOpenPermissions;
    }
    return platform::kPrivatePermissions;
}

// Creates the missing document; the handle of the new file, open for
// reading and writing, through which alone it is written.
int create_document(const std::string& path) {
    const HostReply created = platform::files().create_with_permissions(path, creation_permissions());
    if (!created.ok()) {
        raise_error(table_number(created,
                                 {{dos::kNoHandleLeft, 0, errors::kTooManyFiles},
                                  {dos::kAccessDenied, dos::kNoDirectoryEntry, errors::kTooManyFiles},
                                  {dos::kAccessDenied, 0, kDenied}},
                                 errors::kPathFileAccessError));
    }
    note_created(path);
    return static_cast<int>(created.value);
}

// Opens the document with read and write access, creating it when it is
// missing; the handle, and whether this open created the document.
int open_read_write(const std::string& path, bool& created) {
    created = false;
    const HostReply handle = platform::files().open(path, Access::read_write);
    if (handle.ok()) {
        // This run removed it: another process has made it again since.
        if (removed_by_this_run(path)) {
            platform::files().close(static_cast<int>(handle.value));
            made_meanwhile();
        }
        return static_cast<int>(handle.value);
    }
    if (!beyond_table(handle)) {
        if (handle.code == dos::kNoSuchFile) {
            created = true;
            return create_document(path);
        }
        if (handle.code == dos::kAccessDenied) open_write_only(path);
    }
    raise_error(table_number(handle,
                             {{dos::kPathNotFound, 0, errors::kPathNotFound},
                              {dos::kNoHandleLeft, 0, errors::kTooManyFiles}},
                             errors::kPathFileAccessError));
}

void seek_or_63(int handle, long long offset, From from, long long& position) {
    const HostReply at = platform::files().seek(handle, offset, from);
    if (!at.ok()) raise_error(refusal_number(at, errors::kBadRecordNumber));
    position = at.value;
}

// Sets the file pointer to the first byte 26 of the document's last 128
// bytes, or else to its end. The buffer is left empty. A document this open
// created must still be empty: bytes in it were written by another process.
void seek_append_position(ChannelRecord& record, bool created) {
    long long size = 0;
    seek_or_63(record.handle, 0, From::end, size);
    if (size == 0) return;
    if (created) made_meanwhile();
    long long start = std::max(0LL, size - kTailSearched);
    seek_or_63(record.handle, start, From::start, start);

    long long append_at = size;
    long long offset = start;
    while (offset < size) {
        const HostReply got = platform::files().read(record.handle, record.buffer.get(), kDiskBuffer);
        if (!got.ok()) raise_error(transfer_error(got, false));
        if (got.value == 0) break;
        const unsigned char* bytes = record.buffer.get();
        const unsigned char* end = bytes + got.value;
        const unsigned char* mark = std::find(bytes, end, kEndOfFileMark);
        if (mark != end) {
            append_at = offset + (mark - bytes);
            break;
        }
        offset += got.value;
    }
    long long position = 0;
    seek_or_63(record.handle, append_at, From::start, position);
    record.bytes_held = 0;
    record.position = 0;
}

}  // namespace

void open_for_reading(strings::StrArg name, int channel) {
    std::string path = checked_name(name.view(), channel, Mode::reading);
    const HostReply opened = platform::files().open(path, Access::read);
    if (!opened.ok()) {
        // Every other refusal, the missing document above all, is 53.
        raise_error(table_number(opened,
                                 {{dos::kPathNotFound, 0, errors::kPathNotFound},
                                  {dos::kNoHandleLeft, 0, errors::kTooManyFiles},
                                  {dos::kAccessDenied, 0, kDenied}},
                                 errors::kFileNotFound));
    }
    LooseHandle handle(static_cast<int>(opened.value));
    const platform::FileIdentity identity = platform::files().identity(handle.handle());
    claim_document(handle, identity, Mode::reading);
    ChannelRecord& record = create_record(channel, Mode::reading, handle.adopt(), std::move(path), identity);
    ChannelGuard opening(channel);
    record.data_available = true;
    device_test(record);
    opening.keep();
    name.consume();
}

void open_for_appending(strings::StrArg name, int channel) {
    std::string path = checked_name(name.view(), channel, Mode::appending);
    bool created = false;
    LooseHandle handle(open_read_write(path, created));
    const platform::FileIdentity identity = platform::files().identity(handle.handle());
    claim_document(handle, identity, Mode::appending);
    ChannelRecord& record = create_record(channel, Mode::appending, handle.adopt(), std::move(path), identity);
    ChannelGuard opening(channel);
    device_test(record);
    if (!record.character_device) {
        seek_append_position(record, created);
        // korvel writes only into documents it created itself (and into
        // devices): a document that was there before keeps its bytes.
        record.withheld = !created;
    }
    opening.keep();
    name.consume();
}

void check_name_for_reading(strings::StrArg name, strings::StrArg opened_first) {
    FullPathName full;
    try {
        check_name(opened_first.view(), full);
    } catch (const errors::RunError&) {
        // Refused there as well: the open of that name gives its own report.
        name.consume();
        opened_first.consume();
        return;
    }
    check_name(name.view(), full);
    name.consume();
    opened_first.consume();
}

}  // namespace korvel::files
