#!/usr/bin/env bash
# Throughput of korvel against the floor of the job, timed side by side in
# one run (every command after `sync`, the rounds interleaved, medians):
#   1. a generated document of SIZE_MB (lines of 40 to 100 bytes, 3%
#      continued, an escape about every 200 bytes): korvel, the minimal
#      converter (bench/floor_converter.cpp), `dd bs=64K`, `cat` and the perl
#      script bench/convert.pl;
#   2. the time per byte of documents of one line shape each: 80-byte lines,
#      the same lines 90% continued, 1 KB lines, 12 KB lines;
#   3. korvel's peak resident set for documents of 16 MiB, 256 MiB and 1 GiB.
# Prints the medians, the ratios and whether each target is met.
#   bench/throughput.sh [BUILD_DIR] [SIZE_MB] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
size_mb="${2:-256}"
rounds="${3:-7}"
korvel="$build/korvel"
[ -x "$korvel" ] || { echo "no korvel binary in $build" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/korvel-throughput-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

need_mb=$((size_mb * 14 + 2 * 1024 + 512))
avail_mb=$(df -Pm . | awk 'NR == 2 { print $4 }')
if ((avail_mb < need_mb)); then
    echo "needs about $need_mb MB free in $work, has $avail_mb MB" >&2
    exit 1
fi

floor="$build/bench/floor_converter"
if [ ! -x "$floor" ]; then
    floor="$work/floor_converter"
    "${CXX:-c++}" -O2 -std=c++20 -o "$floor" "$here/floor_converter.cpp"
fi

make_doc() { perl "$here/make_document.pl" "$@"; }
now() { date +%s%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'; }
calc() { awk "BEGIN { printf \"%.3f\", $* }"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
verdict() { awk -v v="$1" -v limit="$2" -v sense="$3" 'BEGIN { ok = sense == "max" ? v <= limit : v >= limit; print ok ? "met" : "MISSED" }'; }

# One timed command; its output removed beforehand and the dirty pages of
# the run before written out, so that none pays for another's writeback.
timed() {
    local out="$1"; shift
    rm -f "$out"
    sync
    local t0 t1
    t0=$(now)
    "$@"
    t1=$(now)
    seconds "$t0" "$t1"
}
run_korvel() { printf '\r' | "$korvel" "$1" > /dev/null; }
run_dd() { dd if="$1" of="$2" bs=64K status=none; }
run_cat() { cat "$1" > "$2"; }

# --- 1. korvel against the floor -----------------------------------------
make_doc BIG.MTH "$size_mb" 40 100 0.03
bytes=$(stat -c %s BIG.MTH)
cat BIG.MTH > /dev/null
run_korvel BIG
"$floor" BIG.MTH FLOOR.OUT
perl "$here/convert.pl" BIG.MTH PERL.OUT
cmp -s BIG5.MTH FLOOR.OUT || { echo "korvel and the floor converter disagree" >&2; exit 1; }
cmp -s BIG5.MTH PERL.OUT || { echo "korvel and the perl script disagree" >&2; exit 1; }

k=() f=() d=() c=() p=()
for ((i = 0; i < rounds; i++)); do
    k+=("$(timed BIG5.MTH run_korvel BIG)")
    f+=("$(timed FLOOR.OUT "$floor" BIG.MTH FLOOR.OUT)")
    d+=("$(timed DD.OUT run_dd BIG.MTH DD.OUT)")
    c+=("$(timed CAT.OUT run_cat BIG.MTH CAT.OUT)")
    p+=("$(timed PERL.OUT perl "$here/convert.pl" BIG.MTH PERL.OUT)")
done
mk=$(median "${k[@]}"); mf=$(median "${f[@]}"); md=$(median "${d[@]}"); mc=$(median "${c[@]}"); mp=$(median "${p[@]}")
rm -f BIG5.MTH FLOOR.OUT DD.OUT CAT.OUT PERL.OUT

printf 'document            %d bytes, %d rounds, medians\n' "$bytes" "$rounds"
printf '  korvel            %.3f s  (%.0f MB/s)   %s\n' "$mk" "$(calc "$bytes / $mk / 1000000")" "${k[*]}"
printf '  floor converter   %.3f s                %s\n' "$mf" "${f[*]}"
printf '  dd bs=64K         %.3f s                %s\n' "$md" "${d[*]}"
printf '  cat               %.3f s                %s\n' "$mc" "${c[*]}"
printf '  perl script       %.3f s                %s\n' "$mp" "${p[*]}"
r_floor=$(calc "$mk / $mf"); r_dd=$(calc "$mk / $md"); r_cat=$(calc "$mk / $mc"); r_perl=$(calc "$mp / $mk")
printf '  korvel / floor    %s   (at most 1.10: %s)\n' "$r_floor" "$(verdict "$r_floor" 1.10 max)"
printf '  korvel / dd       %s   (at most 2.00: %s)\n' "$r_dd" "$(verdict "$r_dd" 2.00 max)"
printf '  korvel / cat      %s\n' "$r_cat"
printf '  perl / korvel     %s   (at least 3.00: %s)\n' "$r_perl" "$(verdict "$r_perl" 3.00 min)"
rm -f BIG.MTH

# --- 2. time per byte by line shape --------------------------------------
make_doc L80.MTH "$size_mb" 80 80 0
make_doc C80.MTH "$size_mb" 80 80 0.9
make_doc K1.MTH "$size_mb" 1024 1024 0
make_doc K12.MTH "$size_mb" 12288 12288 0
shapes=(L80 C80 K1 K12)
declare -A times
for s in "${shapes[@]}"; do cat "$s.MTH" > /dev/null; times[$s]=""; done
for ((i = 0; i < rounds; i++)); do
    for s in "${shapes[@]}"; do times[$s]+=" $(timed "${s}5.MTH" run_korvel "$s")"; done
done
declare -A per_byte
printf 'time per byte by line shape, %d rounds, medians\n' "$rounds"
for s in "${shapes[@]}"; do
    # shellcheck disable=SC2086
    m=$(median ${times[$s]})
    per_byte[$s]=$(awk -v t="$m" -v b="$(stat -c %s "$s.MTH")" 'BEGIN { printf "%.4f", t * 1e9 / b }')
    printf '  %-4s %.3f s  %s ns/byte   %s\n' "$s" "$m" "${per_byte[$s]}" "${times[$s]# }"
done
r_cont=$(calc "${per_byte[C80]} / ${per_byte[L80]}")
r_long=$(calc "${per_byte[K12]} / ${per_byte[K1]}")
r_short=$(calc "${per_byte[L80]} / ${per_byte[K1]}")
printf '  80-byte lines 90%% continued / not continued   %s   (at most 1.10: %s)\n' "$r_cont" "$(verdict "$r_cont" 1.10 max)"
printf '  12 KB lines / 1 KB lines                      %s   (at most 1.15: %s)\n' "$r_long" "$(verdict "$r_long" 1.15 max)"
printf '  80-byte lines / 1 KB lines                    %s   (at most 1.30: %s)\n' "$r_short" "$(verdict "$r_short" 1.30 max)"
rm -f L80.MTH C80.MTH K1.MTH K12.MTH L805.MTH C805.MTH K15.MTH K125.MTH

# --- 3. peak resident set ------------------------------------------------
printf 'peak resident set of korvel\n'
rss_max=0 rss_min=0
for mb in 16 256 1024; do
    make_doc RSS.MTH "$mb" 40 100 0.03
    rss=$( { printf '\r' | /usr/bin/time -f '%M' "$korvel" RSS > /dev/null; } 2>&1 | tail -1)
    printf '  %5d MiB document   %d KB\n' "$mb" "$rss"
    ((rss > rss_max)) && rss_max=$rss
    ((rss_min == 0 || rss < rss_min)) && rss_min=$rss
    rm -f RSS.MTH RSS5.MTH
done
printf '  largest %d KB (under 4096: %s), spread %d KB\n' "$rss_max" "$(verdict "$rss_max" 4095 max)" "$((rss_max - rss_min))"
