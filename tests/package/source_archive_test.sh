#!/bin/sh
# The source archive, made from a tree that lies below directories named
# out and build (which the archive's own ignore patterns name):
#   source_archive_test.sh SOURCE_DIR CMAKE KORVEL
# The tree's files are copied to WORK/out/build-1/korvel (without git's
# files and the build directories), configured, and archived with
# `cpack --config CPackSourceConfig.cmake`. The archive holds every file of
# the copy and nothing of its build directory; unpacked, it configures and
# builds, and its korvel converts the example document as KORVEL does.
set -eu
source_dir=$1 cmake=$2 korvel=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
jobs=$(nproc 2>/dev/null || echo 2)

tree=$work/out/build-1/korvel
mkdir -p "$tree"
(cd "$source_dir" && find . \( -path './.git' -o -path './build*' -o -path './out' \) -prune -o -type f -print |
    grep -v '\.swp$' | grep -v '^\./\.gitignore$' | sort) >"$work/files"
(cd "$source_dir" && tar -cf - -T "$work/files") | (cd "$tree" && tar -xf -)

"$cmake" -S "$tree" -B "$tree/build" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "configure the copy"; }
(cd "$tree/build" && cpack --config CPackSourceConfig.cmake) >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack of the source"; }
archive=$(ls "$tree/build"/korvel-*.tar.gz)

tar -tzf "$archive" | grep -v '/$' | sed 's|^[^/]*/|./|' | sort >"$work/archived"
if ! cmp -s "$work/files" "$work/archived"; then
    diff "$work/files" "$work/archived" >&2 || true
    fail "the archive does not hold exactly the tree's files"
fi
echo "source archive: $(wc -l <"$work/archived") files"

mkdir "$work/unpacked"
tar -xzf "$archive" -C "$work/unpacked"
unpacked=$(ls -d "$work/unpacked"/korvel-*)
"$cmake" -S "$unpacked" -B "$work/unpacked-build" -DBUILD_TESTING=OFF >"$work/configure2.log" 2>&1 ||
    { cat "$work/configure2.log" >&2; fail "configure the unpacked archive"; }
"$cmake" --build "$work/unpacked-build" -j "$jobs" >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; fail "build the unpacked archive"; }

for side in built unpacked; do
    mkdir "$work/run-$side"
    cp "$source_dir/examples/SAMPLE.MTH" "$work/run-$side/SAMPLE.MTH"
done
(cd "$work/run-built" && printf '\r' | "$korvel" sample >stdout) || fail "the built korvel failed"
(cd "$work/run-unpacked" && printf '\r' | "$work/unpacked-build/korvel" sample >stdout) ||
    fail "the unpacked archive's korvel failed"
for file in SAMPLE5.MTH stdout; do
    cmp -s "$work/run-built/$file" "$work/run-unpacked/$file" || fail "$file differs"
done
echo "source archive: good"
