/*
 * Keeps two separate things: the count of bytes that strings and channel records occupy, and lists
 * of free memory blocks for reuse. Neither updates the other, so a string's owner has to pair
 * store_charge with store_release and block_take with block_give. The requests check the totals
 * before changing them, so a raised error leaves them as they were.
 */
#include "console/string_store.hpp"

#include <array>
#include <new>

#include "frame/error_numbers.hpp"
#include "frame/raise.hpp"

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

namespace korvel::console {
namespace {

StringStore g_store;

constexpr int kSmallestBlockShift = 4;  // 16 bytes
constexpr int kSizeClasses = 12;        // 16 .. 32768 bytes

// The link lies in the free block's own first bytes, overwriting the old contents.
struct FreeBlock {
    FreeBlock* next;
};

std::array<FreeBlock*, kSizeClasses> g_free{};

// Length 17 gives 32 bytes, class 1; the longest string, 32767 bytes, gives class 11, the last. A
// length above 32768 would run past g_free.
int class_of(int length) {
    int shift = kSmallestBlockShift;
    while ((1 << shift) < length) ++shift;
    return shift - kSmallestBlockShift;
}

// Releases do not check, so a total they drive below zero is found at the next request.
void check_consistent() {
    if (g_store.live < 0 || g_store.carved < 0 || g_store.live + g_store.carved > kStoreSize) {
        frame::raise_error(errors::kStringSpaceCorrupt);
    }
}

}  // namespace

StringStore& string_store() { return g_store; }

// Only the totals are cleared; the free blocks stay listed.
void store_reset() { g_store = StringStore{}; }

int store_free_room() { return kStoreSize - g_store.carved - g_store.live; }

void store_charge(int cost) {
    check_consistent();
    if (cost > store_free_room()) frame::raise_error(errors::kOutOfStringSpace);
    g_store.live += cost;
}

void store_release(int cost) noexcept { g_store.live -= cost; }

void store_demand(int cost) {
    check_consistent();
    if (cost > store_free_room()) frame::raise_error(errors::kOutOfStringSpace);
}

void store_carve(int bytes) {
    check_consistent();
    if (bytes > store_free_room()) frame::raise_error(errors::kOutOfMemory);
    g_store.carved += bytes;
}

void store_uncarve(int bytes) noexcept { g_store.carved -= bytes; }

unsigned char* block_take(int length, std::uint8_t& size_class) {
    const int cls = class_of(length);
    size_class = static_cast<std::uint8_t>(cls);
    // Under the address checker every block comes from the system and goes
    // back to it, so that a use after release is caught.
    if (KORVEL_POOL_BLOCKS == 0) return static_cast<unsigned char*>(::operator new(std::size_t{1} << (cls + kSmallestBlockShift)));
    if (FreeBlock* block = g_free[cls]) {
        g_free[cls] = block->next;
        return reinterpret_cast<unsigned char*>(block);
    }
    return static_cast<unsigned char*>(::operator new(std::size_t{1} << (cls + kSmallestBlockShift)));
}

// size_class must be the one block_take set for this block: it alone tells how large the block is.
void block_give(unsigned char* block, std::uint8_t size_class) noexcept {
    if (KORVEL_POOL_BLOCKS == 0) {
        ::operator delete(block);
        return;
    }
    auto* free_block = reinterpret_cast<FreeBlock*>(block);
    free_block->next = g_free[size_class];
    g_free[size_class] = free_block;
}

}  // namespace korvel::console
