#!/bin/sh
# korvel configures and builds on a machine without the test libraries and
# tools, and the test command's configuration stops at once on one:
#   build_without_test_libraries_test.sh SOURCE_DIR CMAKE GENERATOR MAKE_PROGRAM CXX
# 1. -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON: configures, says once that
#    GoogleTest is missing, builds everything (korvel among it, no test
#    program) and the korvel built converts a document.
# 2. Neither GoogleTest nor Google Benchmark, and PATH without tmux, groff
#    and the package tools: configures and names each of them once.
# 3. The same with KORVEL_REQUIRE_TEST_TOOLS=ON (as scripts/test.sh
#    configures): stops, naming them.
set -eu
source_dir=$1 cmake=$2 generator=$3 make_program=$4 cxx=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
configure() {
    dir=$1
    shift
    "$cmake" -S "$source_dir" -B "$work/$dir" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
        -DCMAKE_CXX_COMPILER="$cxx" "$@" >"$work/$dir.log" 2>&1
}
said_once() {
    count=$(grep -c "korvel: $2 not found" "$work/$1.log" || true)
    [ "$count" -eq 1 ] || { cat "$work/$1.log" >&2; fail "$1: \"$2 not found\" said $count times"; }
}

# 1.
configure gtest-disabled -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON || { cat "$work/gtest-disabled.log" >&2; fail "configure"; }
said_once gtest-disabled "GoogleTest (libgtest-dev)"
"$cmake" --build "$work/gtest-disabled" -j "$(nproc 2>/dev/null || echo 2)" >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; fail "build"; }
[ -x "$work/gtest-disabled/korvel" ] || fail "no korvel built"
for program in "$work/gtest-disabled/tests/"*_tests; do
    [ ! -e "$program" ] || fail "test program built without GoogleTest: $program"
done
mkdir "$work/run"
printf 'A~\r\nB\17703b1\r\n' >"$work/run/DOC.MTH"
(cd "$work/run" && printf '\r' | "$work/gtest-disabled/korvel" doc >stdout) || fail "korvel failed"
printf 'AB\340\r\n' | cmp -s - "$work/run/DOC5.MTH" || fail "DOC5.MTH: $(od -c "$work/run/DOC5.MTH")"

# 2. and 3.: a PATH with everything of /usr/bin and /bin but the test tools.
mkdir "$work/bin"
for program in /usr/bin/* /bin/*; do
    name=${program##*/}
    case $name in
        tmux | groff | lintian | dpkg-deb | dpkg-shlibdeps | file) continue ;;
    esac
    [ -e "$work/bin/$name" ] || ln -s "$program" "$work/bin/$name"
done
bare() { PATH=$work/bin configure "$@" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON; }
bare bare || { cat "$work/bare.log" >&2; fail "configure without the test tools"; }
for what in "GoogleTest (libgtest-dev)" "Google Benchmark (libbenchmark-dev)" "tmux" "groff (groff-base)" \
    "dpkg-deb, dpkg-shlibdeps, file, lintian"; do
    said_once bare "$what"
done

if bare required -DKORVEL_REQUIRE_TEST_TOOLS=ON; then fail "configured with KORVEL_REQUIRE_TEST_TOOLS=ON"; fi
# (CMake wraps the message's lines.)
tr -s ' \n' '  ' <"$work/required.log" >"$work/required.text"
for what in "GoogleTest" "Google Benchmark" "tmux" "groff" "lintian"; do
    grep -q "the tests need what is not found here: .*$what" "$work/required.text" ||
        { cat "$work/required.log" >&2; fail "the required configuration does not name $what"; }
done
if [ -f "$work/required/build.ninja" ] || [ -f "$work/required/Makefile" ]; then fail "a build system was generated"; fi
echo "build without test libraries: good"
