#!/usr/bin/env bash
# Instructions a byte of korvel's conversion, counted by callgrind (exact
# and the same on every run, unlike times), for documents of one line shape
# each: 80-byte lines, the same lines 90% continued, 80-byte lines made of
# escapes only (one every fifth byte), and the realistic mix of the
# throughput benchmark (lines of 40 to 100 bytes, 3% continued, an escape
# about every 200 bytes). With a second build directory both are counted
# side by side, e.g. a build of an earlier commit against this one.
#   bench/instructions.sh [BUILD_DIR [OTHER_BUILD_DIR]] [SIZE_MB]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
builds=()
size_mb=16
for arg in "$@"; do
    if [[ "$arg" =~ ^[0-9]+$ ]]; then size_mb="$arg"; else builds+=("$(cd "$arg" && pwd)"); fi
done
((${#builds[@]})) || builds=("$(cd "$here/../build" && pwd)")
command -v valgrind > /dev/null || { echo "needs valgrind" >&2; exit 1; }
for b in "${builds[@]}"; do
    [ -x "$b/korvel" ] || { echo "no korvel binary in $b" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/korvel-instructions-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
for shape in L80 C80 E80 mix; do perl "$here/make_document.pl" "$shape.MTH" "$size_mb" "$shape"; done

# Total instructions of one run (the start-up and the report included; on
# 16 MiB they are far below one part in a thousand of the count). Each run
# starts without an old output, and one that fails stops the script.
count() {
    rm -f "$work/out" "$2"5.MTH
    if ! printf '\r' | valgrind --tool=callgrind --callgrind-out-file="$work/out" "$1/korvel" "$2" \
        > /dev/null 2> "$work/log"; then
        cat "$work/log" >&2
        echo "korvel $2 failed under callgrind ($1)" >&2
        return 1
    fi
    awk '/^summary:/ { print $2 }' "$work/out"
}

printf '%-34s' "instructions a byte, $size_mb MiB"
for b in "${builds[@]}"; do printf '  %s' "$b"; done
printf '\n'
for shape in L80:"80-byte lines" C80:"80-byte lines, 90% continued" \
    E80:"an escape every fifth byte" mix:"mix (40-100 bytes, 3% continued)"; do
    name="${shape%%:*}"
    bytes=$(stat -c %s "$name.MTH")
    printf '%-34s' "${shape#*:}"
    for b in "${builds[@]}"; do
        ir=$(count "$b" "$name") || exit 1
        awk -v ir="$ir" -v n="$bytes" 'BEGIN { printf "  %7.3f", ir / n }'
    done
    printf '\n'
done
