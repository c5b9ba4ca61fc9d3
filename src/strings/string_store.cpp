/*
 * Raises the errors of the string store and makes its trips to the system for blocks, apart from
 * the inline accounting.
 */
#include "strings/string_store.hpp"

#include <new>

#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"

namespace korvel::strings::detail {

void store_refuse() {
    // Checked first, so that counts that do not add up are reported as corruption, not as a full
    // store.
    if (!store_consistent()) errors::raise_error(errors::kStringSpaceCorrupt);
    errors::raise_error(errors::kOutOfStringSpace);
}

void store_refuse_record() {
    if (!store_consistent()) errors::raise_error(errors::kStringSpaceCorrupt);
    errors::raise_error(errors::kOutOfMemory);
}

void store_refuse_length() { errors::raise_error(errors::kIllegalFunctionCall); }

unsigned char* block_from_system(int size_class) {
    // Class 0 asks for 1 << 4 = 16 bytes, class 11 for 32768.
    return static_cast<unsigned char*>(::operator new(std::size_t{1} << (size_class + kSmallestBlockShift)));
}

void block_to_system(unsigned char* block) noexcept { ::operator delete(block); }

}  // namespace korvel::strings::detail
