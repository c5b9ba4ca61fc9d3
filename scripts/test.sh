#!/usr/bin/env bash
# Builds korvel and runs every test.
#   scripts/test.sh            everything below, in this order
#   scripts/test.sh plain      the whole suite (build/), then a short run of
#                              every fuzz target (build-fuzz/, clang)
#   scripts/test.sh sanitize   the whole suite under AddressSanitizer and
#                              UndefinedBehaviorSanitizer (build-sanitize/)
#   scripts/test.sh werror     the tree built with warnings as errors, with
#                              g++ and with clang++, and the programs alone
#                              as a package builds them, optimised for
#                              release (build-werror-*/)
# What the suite needs and this machine lacks is named all at once before
# anything is built (.ci/run installs it); each step's time is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/requirements.sh

mode="${1:-all}"
case "$mode" in
  all | plain | sanitize | werror) ;;
  *) echo "usage: $0 [plain|sanitize|werror]" >&2; exit 2 ;;
esac

korvel_find_missing
if [ -n "$missing_what" ]; then
  echo "scripts/test.sh: not found: $missing_what" >&2
  echo "  (Debian packages: $missing_packages; '.ci/run install' installs them)" >&2
  exit 1
fi

jobs="$(nproc 2>/dev/null || echo 2)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
required=(-DBUILD_TESTING=ON -DKORVEL_BENCHMARKS=ON -DKORVEL_REQUIRE_TEST_TOOLS=ON)

# step NAME COMMAND...: runs a step and prints how long it took.
step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "== step $name: $((SECONDS - start)) s"
}

# suite DIR CMAKE-FLAGS...: configure, build, run every test.
suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "${required[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# Every fuzz target for a few seconds: the one fuzz command, briefly.
fuzz_short() {
  mkdir -p build-fuzz
  fuzz/run_fuzz.sh "${KORVEL_FUZZ_SECONDS:-5}" >build-fuzz/short-run.log 2>&1 || {
    tail -n 40 build-fuzz/short-run.log
    echo "fuzz targets: a short run failed (whole log in build-fuzz/short-run.log)" >&2
    return 1
  }
  grep '^== ' build-fuzz/short-run.log
}

# werror_build DIR CXX [CMAKE-FLAGS...]: the whole tree, tests and
# benchmarks included (unless the flags say otherwise).
werror_build() {
  local dir=$1 cxx=$2
  shift 2
  cmake -S . -B "$dir" "${required[@]}" -DKORVEL_WERROR=ON -DCMAKE_CXX_COMPILER="$cxx" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

total=$SECONDS
if [ "$mode" = all ] || [ "$mode" = plain ]; then
  step suite suite build
  step fuzz fuzz_short
fi
if [ "$mode" = all ] || [ "$mode" = sanitize ]; then
  step sanitize suite build-sanitize -DKORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
fi
if [ "$mode" = all ] || [ "$mode" = werror ]; then
  step werror-g++ werror_build build-werror-gcc g++
  step werror-clang++ werror_build build-werror-clang clang++
  step werror-release werror_build build-werror-release g++ -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
fi
echo "== all steps: $((SECONDS - total)) s"
