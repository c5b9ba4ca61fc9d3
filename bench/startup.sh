#!/usr/bin/env bash
# korvel's start-up: korvel on a one-line document against `cat` of it (and
# /bin/true, the bare cost of a process), started the same way and
# interleaved in one run (bench/spawn_times.pl; medians of the rounds); then
# the system calls of one run (strace -c) and its minor page faults
# (/usr/bin/time), when those tools are there. Another korvel binary given
# after the build directory (an older build, say) is timed beside it.
#   bench/startup.sh [BUILD_DIR] [ROUNDS] [RUNS] [OTHER_KORVEL]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
rounds="${2:-15}"
runs="${3:-200}"
other="${4:-}"
korvel="$build/korvel"
[ -x "$korvel" ] || { echo "no korvel binary in $build" >&2; exit 1; }
[ -z "$other" ] || other="$(cd "$(dirname "$other")" && pwd)/$(basename "$other")"

work="$(mktemp -d "${TMPDIR:-/tmp}/korvel-startup-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'one line of text\r\n' > ONE.MTH
printf '\r' > answer

commands=("/bin/cat ONE.MTH" "$korvel one" "/bin/true")
names=("cat" "korvel" "true")
if [ -n "$other" ]; then
    commands+=("$other one")
    names+=("other korvel")
fi
mapfile -t medians < <(perl "$here/spawn_times.pl" "$rounds" "$runs" answer "${commands[@]}")

printf '%d rounds of %d runs each, medians (ms per run)\n' "$rounds" "$runs"
for i in "${!names[@]}"; do
    awk -v n="${names[$i]}" -v m="${medians[$i]}" -v c="${medians[0]}" \
        'BEGIN { printf "%-13s %.3f ms   / cat %.2f\n", n, m, m / c }'
done

if command -v strace >/dev/null 2>&1; then
    for i in "${!names[@]}"; do
        [ "${names[$i]}" = true ] && continue
        strace -c -o strace.out ${commands[$i]} < answer > /dev/null
        printf '%-13s system calls: %s\n' "${names[$i]}" \
            "$(awk '/total/ { print $4 } ' strace.out)"
        awk 'NR > 2 && !/^-/ && !/total/ { printf "    %s %s\n", $NF, $4 }' strace.out | sort -k2 -n -r | head -n 5
    done
fi
if [ -x /usr/bin/time ]; then
    for i in "${!names[@]}"; do
        faults=$(/usr/bin/time -f '%R' ${commands[$i]} < answer 2>&1 > /dev/null | tail -n 1)
        printf '%-13s minor page faults: %s\n' "${names[$i]}" "$faults"
    done
fi
