#!/bin/sh
# Builds the libFuzzer target translate_symbols_fuzz with clang (address and
# undefined-behaviour checks on, in build-fuzz/ beside this directory's
# parent) and runs it for a bounded time, comparing translate_symbols with
# the literal scan on every input.
#
#   fuzz/run_fuzz.sh [seconds] [extra libFuzzer options...]
#
# seconds defaults to 60. The corpus is kept in build-fuzz/corpus/; a failing
# input is written to build-fuzz/ as crash-* and is replayed with
#   build-fuzz/fuzz/translate_symbols_fuzz build-fuzz/crash-...
# Lines are kept at most 2048 bytes long by default (the literal scan is
# quadratic); pass -max_len=N to change that.
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DKORVEL_FUZZ=ON -DKORVEL_SANITIZE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target translate_symbols_fuzz

mkdir -p "$build/corpus"
cd "$build"
exec "$build/fuzz/translate_symbols_fuzz" -max_total_time="$seconds" -max_len=2050 \
    -print_final_stats=1 "$@" "$build/corpus"
