#!/bin/sh
# Builds every libFuzzer target (fuzz/*_fuzz.cpp) with clang, address and
# undefined-behaviour checks on, in build-fuzz/ beside this directory's
# parent, and runs each in turn for the given time.
#
#   fuzz/run_fuzz.sh [seconds] [extra libFuzzer options...]
#
# seconds (for each target) defaults to 60. Each target keeps its corpus in
# build-fuzz/corpus/<target>/; a failing input is written to build-fuzz/ as
# crash-* (or leak-*, timeout-*) and is replayed with
#   build-fuzz/fuzz/<target> build-fuzz/crash-...
# Inputs are at most 4096 bytes unless fuzz/<target>.options (one line of
# options of the target's own) or the extra options say otherwise. The
# script ends with status 1 when a target found a failure.
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

generator=
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
# shellcheck disable=SC2086 # the generator is words
CC=clang CXX=clang++ cmake -S "$root" -B "$build" $generator -DKORVEL_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

cd "$build"
failed=0
for source in "$root"/fuzz/*_fuzz.cpp; do
    target=$(basename "$source" .cpp)
    options=""
    [ -f "$root/fuzz/$target.options" ] && options=$(head -n 1 "$root/fuzz/$target.options")
    mkdir -p "$build/corpus/$target"
    echo "== $target: $seconds s"
    # shellcheck disable=SC2086 # the options are words
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
        $options "$@" "$build/corpus/$target"; then
        failed=1
    fi
done
exit $failed
