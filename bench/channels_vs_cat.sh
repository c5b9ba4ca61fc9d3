#!/usr/bin/env bash
# Times copying a 256 MB document line by line through the text-file
# channels (read_line / write_line, no conversion) against `cat file > out`
# on the same file, alternating in one run, and prints the medians and their
# ratio. Usage: bench/channels_vs_cat.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

build=${1:-build}
rounds=${2:-7}
tool=$(cd "$build" && pwd)/bench/channel_copy_tool
[ -x "$tool" ] || { echo "no $tool: build the bench targets first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# One block of exactly 128 KB of CR LF ended lines of 40 to 100 bytes of
# words, doubled 11 times: 256 MB.
block=131072
words=(the of and to in is that for it as with was on be by at this from or
       which an are not have had but were their one all can been has more
       there when would who will some what out into other than then them
       these its only also could time after most over such made between)
text_of() {  # a line of exactly $1 bytes of words
    local line=""
    while ((${#line} < $1)); do line+="${words[RANDOM % ${#words[@]}]} "; done
    printf '%s\r\n' "${line:0:$1}"
}
RANDOM=42
{
    left=$block
    while ((left > 204)); do
        n=$((40 + RANDOM % 61))
        text_of "$n"
        left=$((left - n - 2))
    done
    first=$(((left - 4) / 2))
    text_of "$first"
    text_of "$((left - 4 - first))"
} > DOC.MTH
for ((i = 0; i < 11; i++)); do
    cat DOC.MTH DOC.MTH > twice
    mv twice DOC.MTH
done
size=$(stat -c %s DOC.MTH)

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

tool_times=()
cat_times=()
cat DOC.MTH > /dev/null  # into the page cache
for ((r = 1; r <= rounds; r++)); do
    rm -f COPY.MTH cat.out
    start=$(now)
    "$tool" DOC.MTH COPY.MTH
    end=$(now)
    tool_times+=("$(seconds "$start" "$end")")

    start=$(now)
    cat DOC.MTH > cat.out
    end=$(now)
    cat_times+=("$(seconds "$start" "$end")")
done
cmp -s DOC.MTH COPY.MTH || { echo "the copy differs from the document" >&2; exit 1; }

tool_median=$(median "${tool_times[@]}")
cat_median=$(median "${cat_times[@]}")
printf 'document: %d bytes, %d rounds\n' "$size" "$rounds"
printf 'channels: median %.3f s  (%s)\n' "$tool_median" "${tool_times[*]}"
printf 'cat:      median %.3f s  (%s)\n' "$cat_median" "${cat_times[*]}"
awk -v t="$tool_median" -v c="$cat_median" 'BEGIN { printf "ratio:    %.2f\n", t / c }'
