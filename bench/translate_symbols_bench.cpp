// translate_symbols on lines of 80 bytes to 12 KB, with a known escape about
// every 200 bytes and with none; the literal scan beside it on the short
// lines. Each timed batch translates fresh copies of the line, made
// untimed, as many as the string store holds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "strings/byte_string.hpp"
#include "strings/string_store.hpp"
#include "convert/symbol_table.hpp"
#include "convert/translate_symbols.hpp"
#include "literal_scan.hpp"

namespace {

using korvel::strings::Str;
using korvel::convert::kEscapeByte;
using korvel::convert::kSymbolTable;

// Text with an escape of the table every `gap` bytes from byte 20 on (none
// when gap is 0).
std::string make_line(int length, int gap) {
    std::string line;
    std::size_t row = 0;
    while (static_cast<int>(line.size()) < length) {
        if (gap > 0 && line.size() % static_cast<std::size_t>(gap) == 20) {
            line.push_back(static_cast<char>(kEscapeByte));
            line += kSymbolTable[row++ % kSymbolTable.size()].code;
        } else {
            line.push_back(static_cast<char>('a' + line.size() % 26));
        }
    }
    line.resize(static_cast<std::size_t>(length));
    return line;
}

void run(benchmark::State& state, korvel::convert::Translation translate) {
    const int length = static_cast<int>(state.range(0));
    const int gap = static_cast<int>(state.range(1));
    const std::string text = make_line(length, gap);
    // Half the store for the copies, the rest for what the translation builds.
    const int batch = std::max(1, korvel::strings::kStoreSize / 2 / korvel::strings::string_cost(length));
    korvel::strings::store_reset();
    std::vector<Str> lines(static_cast<std::size_t>(batch));
    // One iteration is one line; the clock runs over a whole batch.
    while (state.KeepRunningBatch(batch)) {
        for (Str& line : lines) line = Str::from(text);
        const auto start = std::chrono::steady_clock::now();
        for (Str& line : lines) translate(line);
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    lines.clear();
    korvel::strings::store_reset();
    const auto bytes = static_cast<std::int64_t>(state.iterations()) * length;
    state.SetBytesProcessed(bytes);
    state.counters["s_per_byte"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TranslateSymbols(benchmark::State& state) { run(state, &korvel::convert::translate_symbols); }
void BM_LiteralScan(benchmark::State& state) { run(state, &korvel::convert::literal_scan); }

}  // namespace

// Arguments: line length, bytes between escapes (0: none).
BENCHMARK(BM_TranslateSymbols)
    ->ArgsProduct({{80, 1024, 4096, 12288}, {200, 0}})
    ->UseManualTime();
BENCHMARK(BM_LiteralScan)->ArgsProduct({{80, 1024}, {200, 0}})->UseManualTime();

BENCHMARK_MAIN();
