/*
 * Gathers a line in one scratch area shared by all LineGather objects, so only one line may be in
 * progress at a time. Bytes collect as a piece, full pieces count as joined and are charged to the
 * store, and finish copies the whole out.
 */
#include "files/line_gather.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "strings/string_store.hpp"

namespace korvel::files {
namespace {

using strings::string_cost;

// The joined pieces, the piece being gathered and room for the closing NUL.
std::array<unsigned char, strings::kStringLimit + kPiece + 1> g_scratch;

}  // namespace

LineGather::~LineGather() {
    // Gives back the charge when an error ends the gathering before finish.
    if (joined_ > 0) strings::store_release(string_cost(joined_));
}

void LineGather::add(const unsigned char* bytes, std::size_t n) {
    while (n > 0) {
        // A full piece waits for one more byte: 255 bytes stay a single uncharged piece, 256 make
        // 255 joined and 1 held.
        if (held_ == kPiece) join_piece();
        const std::size_t part = std::min(n, static_cast<std::size_t>(kPiece - held_));
        std::memcpy(g_scratch.data() + joined_ + held_, bytes, part);
        held_ += static_cast<int>(part);
        bytes += part;
        n -= part;
    }
}

void LineGather::join_piece() {
    const int total = joined_ + kPiece;
    strings::check_string_length(total);
    // If this raises, joined_ still names the old charge, which the destructor releases.
    strings::store_charge(string_cost(total));
    if (joined_ > 0) strings::store_release(string_cost(joined_));
    joined_ = total;
    held_ = 0;
}

strings::Str LineGather::finish() {
    const auto* bytes = reinterpret_cast<const char*>(g_scratch.data());
    if (joined_ == 0) return strings::Str::from(std::string_view(bytes, static_cast<std::size_t>(held_)));
    const int length = joined_ + held_;
    const int with_nul = length + 1;
    strings::check_string_length(with_nul);
    strings::Str line = strings::Str::allocate(with_nul);
    std::memcpy(line.bytes(), g_scratch.data(), static_cast<std::size_t>(length));
    line.bytes()[length] = 0;
    strings::store_release(string_cost(joined_));
    // Zeroed so that the destructor does not release the charge twice.
    joined_ = 0;
    held_ = 0;
    line.cut_to(length);
    return line;
}

}  // namespace korvel::files
