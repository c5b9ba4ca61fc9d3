#!/usr/bin/env bash
# Builds korvel and runs every test.
#   scripts/test.sh            the whole suite (build/), then a short run of
#                              every fuzz target (build-fuzz/, clang)
#   scripts/test.sh sanitize   the whole suite under AddressSanitizer and
#                              UndefinedBehaviorSanitizer (build-sanitize/)
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-plain}"
jobs="$(nproc 2>/dev/null || echo 2)"
case "$mode" in
  plain)    dir=build;          flags=(-DBUILD_TESTING=ON -DKORVEL_BENCHMARKS=ON -DKORVEL_REQUIRE_TEST_TOOLS=ON) ;;
  sanitize) dir=build-sanitize; flags=(-DBUILD_TESTING=ON -DKORVEL_BENCHMARKS=ON -DKORVEL_REQUIRE_TEST_TOOLS=ON -DKORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  *) echo "usage: $0 [sanitize]" >&2; exit 2 ;;
esac

# The fuzz targets' short runs need clang's libFuzzer; say so before building.
if [ "$mode" = plain ]; then
  if ! command -v clang++ >/dev/null 2>&1 ||
     [ ! -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
    echo "scripts/test.sh: clang++ with its libFuzzer runtime not found (packages clang, libclang-rt-14-dev)" >&2
    exit 1
  fi
fi

cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"

# Every fuzz target for a few seconds: the one fuzz command, briefly.
if [ "$mode" = plain ]; then
  mkdir -p build-fuzz
  fuzz/run_fuzz.sh "${KORVEL_FUZZ_SECONDS:-5}" >build-fuzz/short-run.log 2>&1 || {
    tail -n 40 build-fuzz/short-run.log
    echo "fuzz targets: a short run failed (whole log in build-fuzz/short-run.log)" >&2
    exit 1
  }
  grep '^== ' build-fuzz/short-run.log
fi
