// Any bytes from a terminal: every byte is taken up by some key (or passed
// over), nothing waits for more once the bytes are complete, and a text key
// is always a text byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/key_decoder.hpp"
#include "console/keys.hpp"

using namespace korvel::console;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    while (!bytes.empty()) {
        DecodedKey decoded = decode_key(bytes, false);
        if (decoded.status == Decoding::more) decoded = decode_key(bytes, true);
        if (decoded.status == Decoding::more) std::abort();  // complete bytes never wait
        if (decoded.used == 0 || decoded.used > bytes.size()) std::abort();
        if (decoded.status == Decoding::key && decoded.key.name == KeyName::text && !is_text_byte(decoded.key.byte)) {
            std::abort();
        }
        bytes.remove_prefix(decoded.used);
    }
    return 0;
}
