#include <array>
#include <cstring>

#include "convert/line_pass.hpp"
#include "convert/symbol_table.hpp"

namespace korvel::convert {

namespace detail {

void portable_line_pass(LinePass& pass);
#if defined(__SSE2__)
void sse2_line_pass(LinePass& pass);
#endif
#if defined(__x86_64__)
void avx2_line_pass(LinePass& pass);
#endif

unsigned char* settle_cut_escape(unsigned char* escape, unsigned char* end) {
    const std::uint8_t symbol = symbol_byte(escape + 1);
    if (symbol == 0) return end;
    *escape = symbol;
    std::memmove(escape + 1, escape + kEscapeLength, static_cast<std::size_t>(end - (escape + kEscapeLength)));
    return end - kCodeLength;
}

}  // namespace detail

namespace {

bool always() { return true; }
#if defined(__x86_64__)
bool has_avx2() { return __builtin_cpu_supports("avx2"); }
#endif

// No AVX-512 pass: one with 64-byte vectors (its marks straight into
// masks) ran within 3% of the AVX2 pass either way on 256 MiB documents of
// every line shape, the user time a seventh of the run and the rest the
// kernel's copies.
const LinePassKind kKinds[] = {
#if defined(__x86_64__)
    {"avx2", &detail::avx2_line_pass, &has_avx2},
#endif
#if defined(__SSE2__)
    {"sse2", &detail::sse2_line_pass, &always},
#endif
    {"portable", &detail::portable_line_pass, &always},
};

const LinePassKind* widest_usable() {
    for (const LinePassKind& kind : kKinds) {
        if (kind.usable()) return &kind;
    }
    return &kKinds[std::size(kKinds) - 1];
}

const LinePassKind* g_in_use = nullptr;

}  // namespace

std::span<const LinePassKind> line_pass_kinds() { return kKinds; }

void run_line_pass(LinePass& pass) {
    if (g_in_use == nullptr) g_in_use = widest_usable();
    g_in_use->run(pass);
}

bool choose_line_pass(std::string_view name) {
    for (const LinePassKind& kind : kKinds) {
        if (kind.name == name && kind.usable()) {
            g_in_use = &kind;
            return true;
        }
    }
    return false;
}

std::string_view line_pass_in_use() {
    if (g_in_use == nullptr) g_in_use = widest_usable();
    return g_in_use->name;
}

}  // namespace korvel::convert
