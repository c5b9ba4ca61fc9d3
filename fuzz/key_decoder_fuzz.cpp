// Any bytes from a terminal: every byte is taken up by some key (or passed
// over), nothing waits for more once the bytes are complete, a text key is
// always a text byte, and the keys are the same whether the bytes are
// decoded together or one at a time as the keyboard reads them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.hpp"
#include "console/keys.hpp"

using namespace korvel::console;

namespace {

// A key or a passed-over stretch, as compared between the two ways.
struct Taken {
    bool is_key;
    Key key;
    bool operator==(const Taken& other) const {
        return is_key == other.is_key && (!is_key || (key.name == other.key.name && key.byte == other.key.byte));
    }
};

void take(const DecodedKey& decoded, std::vector<Taken>& taken) {
    if (decoded.status == Decoding::key) taken.push_back(Taken{true, decoded.key});
}

// All the bytes at once, nothing more to come.
std::vector<Taken> decode_whole(std::string_view bytes) {
    std::vector<Taken> taken;
    while (!bytes.empty()) {
        DecodedKey decoded = decode_key(bytes, false);
        if (decoded.status == Decoding::more || decoded.status == Decoding::long_sequence) {
            decoded = decode_key(bytes, true);
        }
        if (decoded.status == Decoding::more || decoded.status == Decoding::long_sequence) std::abort();
        if (decoded.used == 0 || decoded.used > bytes.size()) std::abort();
        if (decoded.status == Decoding::key && decoded.key.name == KeyName::text && !is_text_byte(decoded.key.byte)) {
            std::abort();
        }
        take(decoded, taken);
        bytes.remove_prefix(decoded.used);
    }
    return taken;
}

// One byte at a time, as the keyboard does, its bytes all coming within the
// sequence gap: the end of the bytes is the only pause.
std::vector<Taken> decode_byte_by_byte(std::string_view bytes) {
    std::vector<Taken> taken;
    std::string buffer;
    bool passing_over = false;
    SequencePart part = SequencePart::start;
    std::size_t next = 0;
    for (;;) {
        const bool more_bytes = next < bytes.size();
        if (passing_over) {
            if (!more_bytes) {
                taken.push_back(Taken{true, named_key(KeyName::bell)});
                break;
            }
            const auto byte = static_cast<unsigned char>(bytes[next]);
            const LongSequence step = long_sequence_byte(byte, part);
            if (step != LongSequence::cut_short) ++next;
            if (step != LongSequence::goes_on) {
                passing_over = false;
                taken.push_back(Taken{true, named_key(KeyName::bell)});
            }
            continue;
        }
        if (buffer.empty()) {
            if (!more_bytes) break;
            buffer += bytes[next++];
        }
        const bool complete = next == bytes.size();
        const DecodedKey decoded = decode_key(buffer, complete);
        if (decoded.status == Decoding::more) {
            if (complete) std::abort();
            buffer += bytes[next++];
            continue;
        }
        if (decoded.used == 0 || decoded.used > buffer.size()) std::abort();
        buffer.erase(0, decoded.used);
        if (decoded.status == Decoding::long_sequence) {
            passing_over = true;
            part = decoded.part;
            continue;
        }
        take(decoded, taken);
    }
    return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (decode_whole(bytes) != decode_byte_by_byte(bytes)) std::abort();
    return 0;
}
