#!/usr/bin/env bash
# Builds korvel and runs every test.
#   scripts/test.sh            the whole suite (build/)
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

cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
