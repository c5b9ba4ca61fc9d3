#pragma once
// A line read from a document, gathered in pieces of 255 bytes. The store is
// charged as joining each full piece to what was gathered would charge it
// (the new copy while the old one is live), and the last piece is joined
// with a closing NUL that is cut off again; so a line longer than 32,766
// bytes is error 5, and a line of one piece is built as one string. The
// bytes themselves are copied once into a scratch area and once into the
// line.

#include <cstddef>

#include "strings/byte_string.hpp"
#include "strings/string_store.hpp"

namespace korvel::files {

inline constexpr int kPiece = 255;

class LineGather {
public:
    LineGather() = default;
    ~LineGather();
    LineGather(const LineGather&) = delete;
    LineGather& operator=(const LineGather&) = delete;

    void add(const unsigned char* bytes, std::size_t n);
    void add(unsigned char byte) { add(&byte, 1); }

    // The line: error 5 when it passes the limit, 14 when the store has no
    // room for it beside what was gathered.
    strings::Str finish();

private:
    void join_piece();

    int joined_ = 0;  // bytes of the full pieces joined so far; the store holds them
    int held_ = 0;    // bytes of the piece being gathered
};

// The most room reading a line of `length` bytes (1 or more) holds at once
// beside what was live before, as LineGather charges it: a line of one piece
// is built once; a longer one has its last join made with a closing NUL
// while the pieces joined before it are live.
constexpr int read_demand(int length) {
    const int joined = kPiece * ((length - 1) / kPiece);
    return joined == 0 ? strings::string_cost(length) : strings::string_cost(length + 1) + strings::string_cost(joined);
}

}  // namespace korvel::files
