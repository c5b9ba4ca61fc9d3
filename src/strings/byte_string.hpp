#pragma once
// Byte strings: 0 to 32,767 bytes of any value, held in the string store.
// A Str owns its room in the store from the moment it is built until it is
// released (destroyed, released explicitly, or replaced by assignment).

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "strings/string_store.hpp"

namespace korvel::strings {

class Str {
public:
    Str() noexcept = default;
    Str(Str&& other) noexcept : data_(other.data_), length_(other.length_), size_class_(other.size_class_) {
        other.data_ = nullptr;
        other.length_ = 0;
    }
    // Takes other's string; the previous value is released after the new one
    // is in place.
    Str& operator=(Str&& other) noexcept {
        if (this != &other) {
            Str previous(std::move(*this));
            data_ = other.data_;
            length_ = other.length_;
            size_class_ = other.size_class_;
            other.data_ = nullptr;
            other.length_ = 0;
        }
        return *this;
    }
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    ~Str() { release(); }

    // A new string of `length` bytes, contents unset: error 14 when the store
    // cannot give its room, error 5 past the string limit. The caller fills
    // it through bytes().
    static Str allocate(int length) {
        Str s;
        if (length == 0) return s;
        if (length < 0) detail::store_refuse_length();
        check_string_length(length);
        store_charge(string_cost(length));
        s.data_ = block_take(length, s.size_class_);
        s.length_ = length;
        return s;
    }

    // A string in the store holding a copy of the given bytes.
    static Str from(std::string_view bytes) {
        Str s = allocate(static_cast<int>(bytes.size()));
        if (!bytes.empty()) std::memcpy(s.data_, bytes.data(), bytes.size());
        return s;
    }

    int length() const noexcept { return length_; }
    bool empty() const noexcept { return length_ == 0; }
    const unsigned char* data() const noexcept { return data_; }
    unsigned char* bytes() noexcept { return data_; }
    unsigned char at(int index) const noexcept { return data_[index]; }  // 0-based
    std::string_view view() const noexcept {
        return data_ == nullptr ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(data_), static_cast<std::size_t>(length_));
    }

    // Keeps the first `length` bytes in place; the store's accounting follows.
    void cut_to(int length) noexcept {
        if (length >= length_) return;
        if (length == 0) {
            release();
            return;
        }
        store_release(string_cost(length_) - string_cost(length));
        length_ = length;
    }

    // Appends n bytes in place, growing into a larger block when this one
    // is full (so that a string extended line by line is copied only when
    // its length doubles). The store's accounting moves from the old
    // length's cost to the new one's; the caller has made the demands that
    // building the longer string asks, and the result stays within the
    // string limit.
    void append_accounted(const unsigned char* bytes, int n) {
        if (n <= 0) return;
        std::memcpy(append_place(n), bytes, static_cast<std::size_t>(n));
        extend_accounted(n);
    }

    // Room for n more bytes behind the string's own (in a larger block when
    // this one is too small; the bytes stay), for a writer that fills it
    // before extend_accounted counts them. n up to the string limit.
    unsigned char* append_place(int n) {
        const int total = length_ + n;
        if (data_ == nullptr || block_capacity(size_class_) < total) {
            std::uint8_t size_class = 0;
            unsigned char* block = block_take(total < kGrowFrom ? kGrowFrom : total, size_class);
            if (length_ > 0) std::memcpy(block, data_, static_cast<std::size_t>(length_));
            if (data_ != nullptr) block_give(data_, size_class_);
            data_ = block;
            size_class_ = size_class;
        }
        return data_ + length_;
    }

    // Bytes of the string's block behind it that may be filled without
    // append_place giving a new block.
    int room_behind() const noexcept { return data_ == nullptr ? 0 : block_capacity(size_class_) - length_; }

    // The n bytes placed behind the string belong to it now; the store's
    // accounting moves as append_accounted's does.
    void extend_accounted(int n) noexcept {
        if (n <= 0) return;
        const int total = length_ + n;
        detail::g_store.live += string_cost(total) - string_cost(length_);
        length_ = total;
    }

    void release() noexcept {
        if (length_ != 0) store_release(string_cost(length_));
        if (data_ != nullptr) {
            block_give(data_, size_class_);
            data_ = nullptr;
        }
        length_ = 0;
    }

private:
    // A string that grows in place starts with room for this many bytes.
    static constexpr int kGrowFrom = 1024;

    unsigned char* data_ = nullptr;
    int length_ = 0;
    std::uint8_t size_class_ = 0;
};

// An operand of a string operation. A string variable (an lvalue Str) is
// read and left unchanged; an intermediate result (an rvalue Str) is
// consumed: it stays live until the operation's own result has been built
// and is released right after. A fixed text is not in the store at all.
// Sixteen bytes, trivially copied, so that it travels in registers.
class StrArg {
public:
    StrArg(const Str& variable) noexcept : bytes_(variable.data()), length_(variable.length()) {}
    StrArg(Str&& intermediate) noexcept : length_(intermediate.length()), intermediate_(true) { owned_ = &intermediate; }
    StrArg(std::string_view fixed_text) noexcept
        : bytes_(reinterpret_cast<const unsigned char*>(fixed_text.data())), length_(static_cast<std::int32_t>(fixed_text.size())) {}
    StrArg(const char* fixed_text) noexcept : StrArg(std::string_view(fixed_text)) {}

    int length() const noexcept { return length_; }
    const unsigned char* data() const noexcept { return intermediate_ ? owned_->data() : bytes_; }
    std::string_view view() const noexcept {
        return length_ == 0 ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(data()), static_cast<std::size_t>(length_));
    }
    bool is_intermediate() const noexcept { return intermediate_; }

    // Hands the intermediate over to its new holder without a copy.
    Str take() noexcept {
        Str s(std::move(*owned_));
        forget();
        return s;
    }

    // Releases an intermediate once the operation's result is built.
    void consume() noexcept {
        if (intermediate_) {
            owned_->release();
            forget();
        }
    }

private:
    void forget() noexcept {
        intermediate_ = false;
        bytes_ = nullptr;
        length_ = 0;
    }

    union {
        const unsigned char* bytes_;  // a variable's or a fixed text's bytes
        Str* owned_;                  // an intermediate
    };
    std::int32_t length_;
    bool intermediate_ = false;
};

static_assert(sizeof(StrArg) == 16);

}  // namespace korvel::strings
