#!/bin/sh
# The hardening flags:
#   hardening_test.sh SOURCE_DIR CMAKE KORVEL
# 1. hardening-check finds in KORVEL (the build's, made with the project's
#    own flags): a position-independent executable, the stack protector,
#    fortified functions, read-only relocations and immediate binding.
#    (Its control-flow line depends on the C library's start files, which
#    on Debian 12 carry no control-flow marks for any program, and its
#    stack clash line finds nothing to probe in a program without large
#    stack frames; both are shown, not judged.)
# 2. A builder's own CXXFLAGS and LDFLAGS win: configured with them, no
#    hardening flag is added; configured without, every one is.
set -eu
source_dir=$1 cmake=$2 korvel=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

hardening-check "$korvel" >"$work/check" 2>&1 || true
cat "$work/check"
for line in "Position Independent Executable: yes" "Stack protected: yes" "Fortify Source functions: yes" \
    "Read-only relocations: yes" "Immediate binding: yes"; do
    grep -qF " $line" "$work/check" || fail "hardening-check does not say: $line"
done

flags() {  # DIR: the compile and link lines of korvel
    cat "$1/src/CMakeFiles/korvel.dir/flags.make" "$1/src/CMakeFiles/korvel.dir/link.txt"
}
env -u CXXFLAGS -u LDFLAGS "$cmake" -S "$source_dir" -B "$work/own" -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=Release >"$work/own.log" 2>&1 || { cat "$work/own.log" >&2; fail "configure"; }
for flag in -fstack-protector-strong -fstack-clash-protection -Werror=format-security -D_FORTIFY_SOURCE= \
    -z,relro -z,now; do
    flags "$work/own" | grep -q -- "$flag" || fail "the project's own flags lack $flag"
done
if [ "$(uname -m)" = x86_64 ]; then
    flags "$work/own" | grep -q -- -fcf-protection || fail "the project's own flags lack -fcf-protection"
fi
env CXXFLAGS="-g -O2" LDFLAGS="-Wl,-O1" "$cmake" -S "$source_dir" -B "$work/builder" -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=Release >"$work/builder.log" 2>&1 || { cat "$work/builder.log" >&2; fail "configure"; }
for flag in -fstack-protector -fstack-clash-protection -fcf-protection -Werror=format-security -D_FORTIFY_SOURCE \
    -z,relro -z,now; do
    if flags "$work/builder" | grep -q -- "$flag"; then fail "the builder's flags got $flag added"; fi
done
flags "$work/builder" | grep -q -- "-g -O2" || fail "the builder's CXXFLAGS are not used"
flags "$work/builder" | grep -q -- "-Wl,-O1" || fail "the builder's LDFLAGS are not used"
echo "hardening: good"
