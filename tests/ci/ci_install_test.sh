#!/bin/sh
# The install step of .ci/run and the first check of scripts/test.sh, with
# stub tools (apt-get, sudo, clang++ and the tools that are "there") first
# on PATH:
#   ci_install_test.sh SOURCE_DIR
# What runs is a copy of .ci/run and scripts/ in a fresh directory that
# every user may enter, so the checkout itself may sit in a private home.
# - Only what is missing is installed, in one apt-get call after one update,
#   clang's fuzzing runtime by the installed clang's version (the
#   unversioned packages when clang is missing too).
# - A failing update or install stops the run (non-zero exit status).
# - As another user than root both calls go through sudo (as root, the
#   case is run as uid 65534 too).
# - scripts/test.sh on the same machine names everything missing in one
#   message and builds nothing.
# `.ci/run install` ends after the install step, so the suite is not run.
set -eu
source_dir=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

tree=$work/tree
mkdir -p "$tree/.ci" "$tree/scripts"
cp "$source_dir/.ci/run" "$tree/.ci/run"
cp "$source_dir/scripts/requirements.sh" "$source_dir/scripts/test.sh" "$tree/scripts/"
chmod -R a+rX "$tree"

bin=$work/bin
mkdir "$bin"
cat >"$bin/apt-get" <<'STUB'
#!/bin/sh
echo "uid=$(id -u) apt-get $*" >>"$STUB_LOG"
case " $* " in
    *" $STUB_FAIL "*) echo "apt-get: $STUB_FAIL failed (stub)" >&2; exit 100 ;;
esac
exit 0
STUB
cat >"$bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo $*" >>"$STUB_LOG"
exec "$@"
STUB
# A clang 16 without its fuzzing runtime.
cat >"$bin/clang++" <<'STUB'
#!/bin/sh
case $1 in
    -dumpversion) echo 16.0.6 ;;
    -print-file-name=*) echo "/nonexistent/${1#-print-file-name=}" ;;
esac
STUB
for tool in cmake make g++ groff dpkg-deb dpkg-shlibdeps file hardening-check; do
    printf '#!/bin/sh\nexit 0\n' >"$bin/$tool"
done
chmod 755 "$bin"/*
for program in dirname id uname cut; do
    ln -s "$(command -v "$program")" "$bin/$program"
done
# The same without clang.
noclang=$work/noclang
mkdir "$noclang"
cp -P "$bin"/* "$noclang/"
rm "$noclang/clang++"
# Headers: GoogleTest and Google Benchmark are there, libvterm is not.
include=$work/include
mkdir -p "$include/gtest" "$include/benchmark"
touch "$include/gtest/gtest.h" "$include/benchmark/benchmark.h"
chmod -R a+rX "$include" "$noclang"

# run CASE FAIL PATH [USER]: .ci/run's install step; its status in
# $work/CASE.status, the stub calls in $work/CASE.log.
run() {
    name=$1 failing=$2 path=$3 user=${4:-}
    log=$work/$name.log
    : >"$log"
    chmod 666 "$log"
    set --
    [ -z "$user" ] || set -- "$(command -v setpriv)" --reuid="$user" --regid="$user" --clear-groups
    status=0
    env PATH="$path" STUB_LOG="$log" STUB_FAIL="$failing" KORVEL_INCLUDE_DIR="$include" \
        "$@" /bin/bash "$tree/.ci/run" install >"$work/$name.out" 2>&1 || status=$?
    echo "$status" >"$work/$name.status"
}
lines() { wc -l <"$work/$1.log"; }
expect_line() {  # CASE NUMBER PATTERN
    sed -n "$2p" "$work/$1.log" | grep -q -- "$3" ||
        { cat "$work/$1.log" "$work/$1.out" >&2; fail "$1: line $2 of the calls is not /$3/"; }
}
expect_status() {  # CASE zero|nonzero
    status=$(cat "$work/$1.status")
    case $2 in
        zero) [ "$status" -eq 0 ] || { cat "$work/$1.out" >&2; fail "$1: exit status $status"; } ;;
        nonzero) [ "$status" -ne 0 ] || fail "$1: exit status 0" ;;
    esac
}

# expect_installs CASE PREFIX PACKAGES: update, then one install of exactly
# PACKAGES, each call behind PREFIX ("uid=0 " or "sudo ").
expect_installs() {
    case=$1 prefix=$2 packages=$3
    expect_status "$case" zero
    if [ "$prefix" = "sudo " ]; then
        [ "$(lines "$case")" -eq 4 ] || { cat "$work/$case.log" >&2; fail "$case: not two calls through sudo"; }
        expect_line "$case" 1 '^sudo apt-get update'
        expect_line "$case" 3 "^sudo apt-get install -y -qq --no-install-recommends $packages\$"
    else
        [ "$(lines "$case")" -eq 2 ] || { cat "$work/$case.log" >&2; fail "$case: not two apt-get calls"; }
        expect_line "$case" 1 "^${prefix}apt-get update"
        expect_line "$case" 2 "^${prefix}apt-get install -y -qq --no-install-recommends $packages\$"
    fi
}

if [ "$(id -u)" -eq 0 ]; then
    direct="uid=0 "
else
    direct="sudo "
    echo "as root: not root, so the calls are checked through sudo and the run as uid 65534 is skipped"
fi

run good none "$bin"
expect_installs good "$direct" "libvterm-dev tmux lintian libclang-rt-16-dev"
run no-clang none "$noclang"
expect_installs no-clang "$direct" "clang libvterm-dev tmux lintian libclang-rt-dev"

# A failing update stops the run: no install, exit status not 0.
run update-fails update "$bin"
expect_status update-fails nonzero
grep -q 'apt-get update' "$work/update-fails.log" || fail "update-fails: no update"
if grep -q 'apt-get install' "$work/update-fails.log"; then fail "update-fails: went on after the update"; fi

# A failing install stops it as well.
run install-fails install "$bin"
expect_status install-fails nonzero
grep -q 'apt-get install' "$work/install-fails.log" || fail "install-fails: no install"

# Another user than root goes through sudo.
if [ "$(id -u)" -eq 0 ]; then
    run as-user none "$bin" 65534
    expect_installs as-user "sudo " "libvterm-dev tmux lintian libclang-rt-16-dev"
fi

# scripts/test.sh: one message naming all that is missing, nothing built.
status=0
(cd "$work" && env PATH="$bin" KORVEL_INCLUDE_DIR="$include" /bin/bash "$tree/scripts/test.sh") \
    >"$work/test.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/test.out" >&2; fail "test.sh: exit status $status, not 1"; }
grep -qxF "scripts/test.sh: not found: vterm.h, tmux, lintian, clang's libFuzzer" "$work/test.out" ||
    { cat "$work/test.out" >&2; fail "test.sh: not one message naming everything missing"; }
[ "$(grep -c 'not found' "$work/test.out")" -eq 1 ] || { cat "$work/test.out" >&2; fail "test.sh: more than one message"; }
[ ! -e "$tree/build" ] || fail "test.sh: built something"
echo ".ci/run install step and the test command's first check: good"
