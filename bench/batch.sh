#!/usr/bin/env bash
# Batches of small documents (2 KB each, of the kind an archive of the
# era holds), timed side by side in one run (the rounds interleaved,
# medians, documents per second):
#   1. korvel-all -j 1 against a plain shell loop over korvel;
#   2. korvel-all -j 8 against `xargs -P 8` over korvel;
#   3. korvel-all -j 1 over 300 documents in a directory of 500 entries
#      against the same in a directory of 10,000 entries.
# Every way makes the same documents, byte for byte (checked). korvel's old
# outputs are removed before each run, outside the time.
#   bench/batch.sh [BUILD_DIR] [ROUNDS] [DOCUMENTS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
rounds="${2:-5}"
count="${3:-300}"
korvel="$build/korvel"
korvel_all="$build/korvel-all"
[ -x "$korvel" ] && [ -x "$korvel_all" ] || { echo "no korvel and korvel-all in $build" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/korvel-batch-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '\r' > answer

# The documents D0001X.MTH ...: 2 KB of lines of 40 to 100 bytes, some
# continued, with symbol escapes.
perl -e '
    my ($dir, $count) = @ARGV;
    srand(11);
    my @codes = qw(03b1 03b2 03b3 03c9 2211 0394 03a9 00b5 e7c5 03c0);
    for my $n (1 .. $count) {
        my $doc = "";
        while (length($doc) < 2048) {
            my $line = "";
            my $length = 40 + int(rand(61));
            while (length($line) < $length) {
                $line .= (rand() < 0.05 ? "\x7f" . $codes[int(rand(@codes))] : join("", map { chr(97 + int(rand(26))) } 1 .. 2 + int(rand(7)))) . " ";
            }
            $line .= "~" if rand() < 0.05;
            $doc .= "$line\r\n";
        }
        open(my $f, ">", sprintf("%s/D%04dX.MTH", $dir, $n)) or die;
        binmode $f;
        print $f $doc;
        close $f;
    }' . "$count"
seq -f 'D%04gX' 1 "$count" > names

# The directories of part 3: the same documents among other files.
make_crowd() {  # DIR ENTRIES
    mkdir "$1"
    cp D*X.MTH "$1/"
    (cd "$1" && seq -f 'F%05g.TXT' 1 $(($2 - count)) | xargs touch)
}
make_crowd among500 500
make_crowd among10000 10000

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
clear_outputs() { rm -f "$1"/D*X5.MTH; }
outputs_sum() { (cd "$1" && cat D*X5.MTH | md5sum); }

# The ways, each run in a directory of documents (names from `names`).
way_all_1()   { "$korvel_all" $(cat ../names) > /dev/null 2>&1 || true; }
way_loop()    { for d in $(cat ../names); do "$korvel" "$d" < ../answer > /dev/null; done; }
way_all_8()   { "$korvel_all" -j 8 $(cat ../names) > /dev/null 2>&1 || true; }
way_xargs_8() { xargs -P 8 -n 1 sh -c 'exec "$0" "$1" < ../answer > /dev/null' "$korvel" < ../names; }

mkdir plain
cp D*X.MTH plain/
declare -A times
reference=""
time_way() {  # WAY DIR
    clear_outputs "$2"
    local start end
    start=$(now)
    (cd "$2" && "$1")
    end=$(now)
    times[$1@$2]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') "
    local sum
    sum=$(outputs_sum "$2")
    [ -z "$reference" ] && reference=$sum
    [ "$sum" = "$reference" ] || { echo "$1 in $2 made other documents" >&2; exit 1; }
}

for ((r = 1; r <= rounds; r++)); do
    time_way way_all_1 plain
    time_way way_loop plain
    time_way way_all_8 plain
    time_way way_xargs_8 plain
    time_way way_all_1 among500
    time_way way_all_1 among10000
done

rate() {  # KEY: documents per second of the median
    local m
    # shellcheck disable=SC2086 # the times are words
    m=$(median ${times[$1]})
    awk -v n="$count" -v m="$m" 'BEGIN { printf "%.0f", n / m }'
}
show() {  # LABEL KEY
    printf '%-34s %6s documents/s   (s: %s)\n' "$1" "$(rate "$2")" "${times[$2]% }"
}
ratio() {  # LABEL KEY KEY
    awk -v a="$(rate "$2")" -v b="$(rate "$3")" -v l="$1" 'BEGIN { printf "%-34s %.2f\n", l, a / b }'
}
printf '%d documents of 2 KB, %d rounds, medians\n' "$count" "$rounds"
show "korvel-all -j 1" way_all_1@plain
show "shell loop" way_loop@plain
show "korvel-all -j 8" way_all_8@plain
show "xargs -P 8" way_xargs_8@plain
show "korvel-all -j 1, 500 entries" way_all_1@among500
show "korvel-all -j 1, 10,000 entries" way_all_1@among10000
ratio "korvel-all -j 1 / shell loop" way_all_1@plain way_loop@plain
ratio "korvel-all -j 8 / xargs -P 8" way_all_8@plain way_xargs_8@plain
ratio "10,000 entries / 500 entries" way_all_1@among10000 way_all_1@among500
