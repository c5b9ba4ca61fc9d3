#!/usr/bin/env bash
# Throughput of korvel on a large document, against `cat` of the same
# document and a short perl script doing the same conversion, timed
# alternately in one run.
#   bench/throughput.sh [BUILD_DIR] [SIZE_MB] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
size_mb="${2:-256}"
rounds="${3:-5}"
korvel="$(cd "$build" && pwd)/korvel"
[ -x "$korvel" ] || { echo "no korvel binary in $build" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Lines of 40..100 bytes, about 3% continued, an escape about every 200 bytes.
perl -e '
  my @codes = qw(03b1 03b2 03b3 03c9 2211 0394 03a9 00b5 03c0 e7c5);
  my $target = $ARGV[0] * 1024 * 1024; my $n = 0; srand(7);
  my @w = map { join "", map { chr(97 + int(rand(26))) } 1 .. (2 + int(rand(8))) } 1 .. 500;
  open my $o, ">:raw", "BIG.MTH" or die;
  while ($n < $target) {
    my $len = 40 + int(rand(61)); my $l = "";
    while (length($l) < $len) {
      $l .= (rand() < 0.025 ? "\x7f" . $codes[int(rand(@codes))] : $w[int(rand(@w))]) . " ";
    }
    $l = substr($l, 0, $len);
    $l .= "~" if rand() < 0.03;
    print $o $l, "\r\n"; $n += length($l) + 2;
  }' "$size_mb"
bytes=$(stat -c %s BIG.MTH)

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $* }"; }
# Each command starts with the dirty pages of the one before written out, so
# that none pays for another's writeback.
time_korvel() { local t0 t1; sync; t0=$(now); printf '\r' | "$korvel" BIG >/dev/null; t1=$(now); calc "$t1 - $t0"; }
time_cat() { local t0 t1; sync; t0=$(now); cat BIG.MTH > CAT.OUT; t1=$(now); calc "$t1 - $t0"; }
time_perl() { local t0 t1; sync; t0=$(now); perl "$here/convert.pl" BIG.MTH PERL5.MTH; t1=$(now); calc "$t1 - $t0"; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Warm the page cache and check that the two conversions agree.
cat BIG.MTH > /dev/null
printf '\r' | "$korvel" BIG >/dev/null
perl "$here/convert.pl" BIG.MTH PERL5.MTH
cmp -s BIG5.MTH PERL5.MTH || { echo "korvel and the perl script disagree" >&2; exit 1; }

k=(); c=(); p=()
for ((i = 0; i < rounds; i++)); do
  k+=("$(time_korvel)"); c+=("$(time_cat)"); p+=("$(time_perl)")
done
mk=$(printf '%s\n' "${k[@]}" | median)
mc=$(printf '%s\n' "${c[@]}" | median)
mp=$(printf '%s\n' "${p[@]}" | median)
rss=$( { printf '\r' | /usr/bin/time -f '%M' "$korvel" BIG >/dev/null; } 2>&1 | tail -1)

printf 'document        %d bytes, %d rounds\n' "$bytes" "$rounds"
printf 'korvel          %.3f s  (%.0f MB/s)\n' "$mk" "$(calc "$bytes / $mk / 1000000")"
printf 'cat             %.3f s\n' "$mc"
printf 'perl script     %.3f s\n' "$mp"
printf 'korvel / cat    %.2f\n' "$(calc "$mk / $mc")"
printf 'korvel / perl   %.2f\n' "$(calc "$mk / $mp")"
printf 'korvel peak RSS %d KB\n' "$rss"
