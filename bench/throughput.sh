#!/usr/bin/env bash
# Throughput of korvel against the floor of the job and against its peers,
# timed side by side in one run (every command after `sync`, the rounds
# interleaved, medians):
#   1. a generated document of SIZE_MB (lines of 40 to 100 bytes, 3%
#      continued, an escape about every 200 bytes), on tmpfs (/dev/shm) and
#      in TMPDIR (a disk file system, the document in the page cache):
#      korvel, the minimal converter (bench/floor_converter.cpp), `dd
#      bs=64K`, `cat` and the block-wise perl a perl user would write
#      (bench/convert_blocks.pl), every output checked byte for byte against
#      korvel's; the line-by-line perl (bench/convert_lines.pl) once;
#   2. the time per byte of documents of one line shape each: 80-byte lines,
#      the same lines 90% continued, 80-byte lines made of escapes only (one
#      every fifth byte), 1 KB lines, 12 KB lines (on tmpfs when there is
#      one);
#   3. korvel's peak resident set for documents of 16 MiB, 256 MiB and 1 GiB.
# Prints the machine, the medians, the ratios and whether each target is met.
#   bench/throughput.sh [BUILD_DIR] [SIZE_MB] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
size_mb="${2:-256}"
rounds="${3:-7}"
korvel="$build/korvel"
[ -x "$korvel" ] || { echo "no korvel binary in $build" >&2; exit 1; }

disk="$(mktemp -d "${TMPDIR:-/tmp}/korvel-throughput-XXXXXX")"
memory=""
if [ "$(stat -f -c %T /dev/shm 2>/dev/null || true)" = tmpfs ]; then
    memory="$(mktemp -d /dev/shm/korvel-throughput-XXXXXX)"
fi
trap 'rm -rf "$disk" ${memory:+"$memory"}' EXIT

need_mb=$((size_mb * 6 + 2 * 1024 + 512))
for dir in "$disk" $memory; do
    avail_mb=$(df -Pm "$dir" | awk 'NR == 2 { print $4 }')
    if ((avail_mb < need_mb)); then
        echo "needs about $need_mb MB free in $dir, has $avail_mb MB" >&2
        exit 1
    fi
done

floor="$build/bench/floor_converter"
if [ ! -x "$floor" ]; then
    floor="$disk/floor_converter"
    "${CXX:-c++}" -O2 -std=c++20 -o "$floor" "$here/floor_converter.cpp"
fi

make_doc() { perl "$here/make_document.pl" "$@"; }
now() { date +%s%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'; }
calc() { awk "BEGIN { printf \"%.3f\", $* }"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
verdict() {
    awk -v v="$1" -v a="$2" -v b="${3:-}" -v sense="$4" 'BEGIN {
        ok = sense == "max" ? v <= a : sense == "min" ? v >= a : v >= a && v <= b
        print ok ? "met" : "MISSED" }'
}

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
same_as_korvel() { cmp -s BIG5.MTH "$2" || { echo "korvel and $1 disagree" >&2; exit 1; }; }

printf 'machine             %s, %s cores (%s)\n' "$(uname -m)" "$(nproc)" \
    "$(lscpu 2>/dev/null | awk -F: '/^Model name/ { gsub(/^ +/, "", $2); print $2; exit }')"

# --- 1. korvel against the floor and its peers ----------------------------
against_the_floor() {
    local where="$1" dd_limit="$2"
    cd "$3"
    make_doc BIG.MTH "$size_mb" mix
    local bytes
    bytes=$(stat -c %s BIG.MTH)
    cat BIG.MTH > /dev/null
    run_korvel BIG
    "$floor" BIG.MTH FLOOR.OUT && same_as_korvel "the floor converter" FLOOR.OUT
    perl "$here/convert_blocks.pl" BIG.MTH PERL.OUT && same_as_korvel "the block-wise perl" PERL.OUT
    local lines_perl
    lines_perl=$(timed LINES.OUT perl "$here/convert_lines.pl" BIG.MTH LINES.OUT)
    same_as_korvel "the line-by-line perl" LINES.OUT
    rm -f LINES.OUT

    local k=() f=() d=() c=() p=() i
    for ((i = 0; i < rounds; i++)); do
        k+=("$(timed BIG5.MTH run_korvel BIG)")
        f+=("$(timed FLOOR.OUT "$floor" BIG.MTH FLOOR.OUT)")
        d+=("$(timed DD.OUT run_dd BIG.MTH DD.OUT)")
        c+=("$(timed CAT.OUT run_cat BIG.MTH CAT.OUT)")
        p+=("$(timed PERL.OUT perl "$here/convert_blocks.pl" BIG.MTH PERL.OUT)")
    done
    local mk mf md mc mp
    mk=$(median "${k[@]}"); mf=$(median "${f[@]}"); md=$(median "${d[@]}"); mc=$(median "${c[@]}"); mp=$(median "${p[@]}")
    rm -f BIG.MTH BIG5.MTH FLOOR.OUT DD.OUT CAT.OUT PERL.OUT

    printf 'document on %s    %d bytes, %d rounds, medians\n' "$where" "$bytes" "$rounds"
    printf '  korvel            %.3f s  (%.0f MB/s)   %s\n' "$mk" "$(calc "$bytes / $mk / 1000000")" "${k[*]}"
    printf '  floor converter   %.3f s                %s\n' "$mf" "${f[*]}"
    printf '  dd bs=64K         %.3f s                %s\n' "$md" "${d[*]}"
    printf '  cat               %.3f s                %s\n' "$mc" "${c[*]}"
    printf '  block-wise perl   %.3f s                %s\n' "$mp" "${p[*]}"
    printf '  line-by-line perl %.3f s                (one run)\n' "$lines_perl"
    local r_floor r_dd r_cat r_perl r_lines
    r_floor=$(calc "$mk / $mf"); r_dd=$(calc "$mk / $md"); r_cat=$(calc "$mk / $mc")
    r_perl=$(calc "$mp / $mk"); r_lines=$(calc "$lines_perl / $mk")
    printf '  korvel / floor    %s   (at most 0.80: %s)\n' "$r_floor" "$(verdict "$r_floor" 0.80 "" max)"
    printf '  korvel / dd       %s   (at most %s: %s)\n' "$r_dd" "$dd_limit" "$(verdict "$r_dd" "$dd_limit" "" max)"
    printf '  korvel / cat      %s\n' "$r_cat"
    printf '  block-wise perl / korvel     %s   (at least 4.00: %s)\n' "$r_perl" "$(verdict "$r_perl" 4.00 "" min)"
    printf '  line-by-line perl / korvel   %s\n' "$r_lines"
}
if [ -n "$memory" ]; then
    against_the_floor "tmpfs" 1.30 "$memory"
else
    echo "no tmpfs at /dev/shm: the tmpfs figures are left out"
fi
against_the_floor "$(stat -f -c %T "$disk")" 1.40 "$disk"

# --- 2. time per byte by line shape --------------------------------------
cd "${memory:-$disk}"
shapes=(L80 C80 E80 K1 K12)
for s in "${shapes[@]}"; do make_doc "$s.MTH" "$size_mb" "$s"; done
declare -A times
for s in "${shapes[@]}"; do cat "$s.MTH" > /dev/null; times[$s]=""; done
for ((i = 0; i < rounds; i++)); do
    for s in "${shapes[@]}"; do times[$s]+=" $(timed "${s}5.MTH" run_korvel "$s")"; done
done
declare -A per_byte
printf 'time per byte by line shape on %s, %d rounds, medians\n' "$(stat -f -c %T .)" "$rounds"
for s in "${shapes[@]}"; do
    # shellcheck disable=SC2086
    m=$(median ${times[$s]})
    per_byte[$s]=$(awk -v t="$m" -v b="$(stat -c %s "$s.MTH")" 'BEGIN { printf "%.4f", t * 1e9 / b }')
    printf '  %-4s %.3f s  %s ns/byte   %s\n' "$s" "$m" "${per_byte[$s]}" "${times[$s]# }"
done
r_escapes=$(calc "${per_byte[E80]} / ${per_byte[L80]}")
r_cont=$(calc "${per_byte[C80]} / ${per_byte[L80]}")
r_long=$(calc "${per_byte[K12]} / ${per_byte[K1]}")
r_short=$(calc "${per_byte[L80]} / ${per_byte[K1]}")
printf '  an escape every fifth byte / 80-byte lines    %s   (at most 1.40: %s)\n' "$r_escapes" "$(verdict "$r_escapes" 1.40 "" max)"
printf '  80-byte lines 90%% continued / not continued   %s   (at most 1.03: %s)\n' "$r_cont" "$(verdict "$r_cont" 1.03 "" max)"
printf '  12 KB lines / 1 KB lines                      %s   (0.90 to 1.10: %s)\n' "$r_long" "$(verdict "$r_long" 0.90 1.10 range)"
printf '  80-byte lines / 1 KB lines                    %s\n' "$r_short"
rm -f L80.MTH C80.MTH E80.MTH K1.MTH K12.MTH L805.MTH C805.MTH E805.MTH K15.MTH K125.MTH

# --- 3. peak resident set ------------------------------------------------
cd "$disk"
printf 'peak resident set of korvel\n'
rss_max=0 rss_min=0
for mb in 16 256 1024; do
    make_doc RSS.MTH "$mb" mix
    rss=$( { printf '\r' | /usr/bin/time -f '%M' "$korvel" RSS > /dev/null; } 2>&1 | tail -1)
    printf '  %5d MiB document   %d KB\n' "$mb" "$rss"
    ((rss > rss_max)) && rss_max=$rss
    ((rss_min == 0 || rss < rss_min)) && rss_min=$rss
    rm -f RSS.MTH RSS5.MTH
done
printf '  largest %d KB (under 4096: %s), spread %d KB\n' "$rss_max" "$(verdict "$rss_max" 4095 "" max)" "$((rss_max - rss_min))"
