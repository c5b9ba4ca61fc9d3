#pragma once
// The string store: the one pool from which every string built at run time
// is taken. Its accounting is exact: a string of n bytes occupies n bytes,
// one more when n is odd, and two of bookkeeping; the empty string occupies
// nothing. Room for channel records is carved from the top of the same area.
// Fragmentation never fails a request: only the live total does.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// Under the address checker every block comes from the system and goes back
// to it, so that a use after release is caught.
#if defined(__SANITIZE_ADDRESS__)
#define KORVEL_POOL_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEL_POOL_BLOCKS 0
#endif
#endif
#ifndef KORVEL_POOL_BLOCKS
#define KORVEL_POOL_BLOCKS 1
#endif

namespace korvel::strings {

inline constexpr int kStringLimit = 32767;   // longest byte string
inline constexpr int kStoreSize = 60282;     // bytes of the string store

constexpr int string_cost(int length) { return length == 0 ? 0 : length + (length & 1) + 2; }

struct StringStore {
    int live = 0;    // bytes occupied by live strings
    int carved = 0;  // bytes given up at the top for channel records
};

namespace detail {
inline StringStore g_store;
// Raise 14 "Out of string space", or "String space corrupt" when the
// store's own records do not add up.
[[noreturn]] void store_refuse();
[[noreturn]] void store_refuse_record();
// Raise 5 "Illegal function call": a string longer than the limit.
[[noreturn]] void store_refuse_length();
inline bool store_consistent() {
    return g_store.live >= 0 && g_store.carved >= 0 && g_store.live + g_store.carved <= kStoreSize;
}
}  // namespace detail

inline StringStore& string_store() { return detail::g_store; }

// Error 5 "Illegal function call" for a string longer than the limit; every
// operation that builds a string asks before it builds anything.
inline void check_string_length(int length) {
    if (length > kStringLimit) detail::store_refuse_length();
}

// Empties the store (start of the run, and between tests).
inline void store_reset() { detail::g_store = StringStore{}; }

// Room left for strings.
inline int store_free_room() { return kStoreSize - detail::g_store.carved - detail::g_store.live; }

// Error 14 unless `cost` more bytes could be placed now. Takes nothing; used
// where a computation would hold transient strings of that size.
inline void store_demand(int cost) {
    if (cost > store_free_room() || !detail::store_consistent()) detail::store_refuse();
}

// Takes room for a new string of `cost` bytes: error 14 when the live strings
// and the new one together exceed the store.
inline void store_charge(int cost) {
    store_demand(cost);
    detail::g_store.live += cost;
}

// Gives back the room of a string that is no longer live.
inline void store_release(int cost) noexcept { detail::g_store.live -= cost; }

// Gives up `bytes` at the top of the store for a channel record: error 7
// "Out of memory" when even the free room after compaction is too small.
inline void store_carve(int bytes) {
    if (bytes > store_free_room() || !detail::store_consistent()) detail::store_refuse_record();
    detail::g_store.carved += bytes;
}
inline void store_uncarve(int bytes) noexcept { detail::g_store.carved -= bytes; }

// Room taken in the store for a string that is live by the rules but whose
// bytes nobody will read again: a variable whose value was handed on to
// another holder while the variable itself still counts until its next
// assignment. The room is given back by release() or on destruction.
class StoreHold {
public:
    StoreHold() noexcept = default;
    ~StoreHold() { release(); }
    StoreHold(const StoreHold&) = delete;
    StoreHold& operator=(const StoreHold&) = delete;

    // Takes the room of a string of `length` bytes: error 14 when there is
    // none.
    void hold(int length) {
        const int cost = string_cost(length);
        store_charge(cost);
        cost_ += cost;
    }
    void release() noexcept {
        if (cost_ != 0) store_release(cost_);
        cost_ = 0;
    }
    // Holds the room of a string of `length` bytes in place of what it held,
    // without asking: the caller has made the demands.
    void replace_unchecked(int length) noexcept {
        const int cost = string_cost(length);
        detail::g_store.live += cost - cost_;
        cost_ = cost;
    }
    int held() const noexcept { return cost_; }

private:
    int cost_ = 0;
};

// Memory blocks for string contents, pooled by size class so that the hot
// paths allocate nothing from the system once they are warm.
namespace detail {
inline constexpr int kSmallestBlockShift = 4;  // 16 bytes
inline constexpr int kSizeClasses = 12;        // 16 .. 32768 bytes
struct FreeBlock {
    FreeBlock* next;
};
inline std::array<FreeBlock*, kSizeClasses> g_free_blocks{};
unsigned char* block_from_system(int size_class);
void block_to_system(unsigned char* block) noexcept;
inline constexpr bool kPoolingBlocks = KORVEL_POOL_BLOCKS != 0;
inline int class_of(int length) {
    const unsigned units = (static_cast<unsigned>(length) - 1) >> kSmallestBlockShift;
    return units == 0 ? 0 : static_cast<int>(std::bit_width(units));
}
}  // namespace detail

inline unsigned char* block_take(int length, std::uint8_t& size_class) {
    const int cls = detail::class_of(length);
    size_class = static_cast<std::uint8_t>(cls);
    if (detail::FreeBlock* block = detail::g_free_blocks[static_cast<std::size_t>(cls)]) {
        detail::g_free_blocks[static_cast<std::size_t>(cls)] = block->next;
        return reinterpret_cast<unsigned char*>(block);
    }
    return detail::block_from_system(cls);
}

// Bytes a block of the size class holds.
constexpr int block_capacity(std::uint8_t size_class) { return 1 << (size_class + detail::kSmallestBlockShift); }

inline void block_give(unsigned char* block, std::uint8_t size_class) noexcept {
    if constexpr (!detail::kPoolingBlocks) {
        detail::block_to_system(block);
        return;
    }
    auto* free_block = reinterpret_cast<detail::FreeBlock*>(block);
    free_block->next = detail::g_free_blocks[size_class];
    detail::g_free_blocks[size_class] = free_block;
}

}  // namespace korvel::strings
