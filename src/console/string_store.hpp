#pragma once
// The string store: the one pool from which every string built at run time
// is taken. Its accounting is exact: a string of n bytes occupies n bytes,
// one more when n is odd, and two of bookkeeping; the empty string occupies
// nothing. Room for channel records is carved from the top of the same area.
// Fragmentation never fails a request: only the live total does.

#include <cstdint>

namespace korvel::console {

inline constexpr int kStringLimit = 32767;   // longest byte string
inline constexpr int kStoreSize = 60282;     // bytes of the string store

constexpr int string_cost(int length) { return length == 0 ? 0 : length + (length & 1) + 2; }

struct StringStore {
    int live = 0;    // bytes occupied by live strings
    int carved = 0;  // bytes given up at the top for channel records
};

StringStore& string_store();

// Empties the store (start of the run, and between tests).
void store_reset();

// Room left for strings.
int store_free_room();

// Takes room for a new string of `cost` bytes: error 14 when the live strings
// and the new one together exceed the store.
void store_charge(int cost);

// Gives back the room of a string that is no longer live.
void store_release(int cost) noexcept;

// Error 14 unless `cost` more bytes could be placed now. Takes nothing; used
// where a computation would hold transient strings of that size.
void store_demand(int cost);

// Gives up `bytes` at the top of the store for a channel record: error 7
// "Out of memory" when even the free room after compaction is too small.
void store_carve(int bytes);
void store_uncarve(int bytes) noexcept;

// Memory blocks for string contents, pooled by size class so that the hot
// paths allocate nothing from the system once they are warm.
unsigned char* block_take(int length, std::uint8_t& size_class);
void block_give(unsigned char* block, std::uint8_t size_class) noexcept;

}  // namespace korvel::console
