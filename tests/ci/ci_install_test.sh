#!/bin/sh
# The install step of .ci/run, with a stub apt-get (and sudo) first on PATH:
#   ci_install_test.sh SOURCE_DIR
# On this PATH every tool .ci/run looks for is there but tmux, lintian and
# clang's fuzzing tools, so those must be installed (tmux and lintian first). A failing `apt-get update` stops it before
# the install, a failing install stops it too (non-zero exit status both
# times), and as another user than root both go through sudo. `.ci/run
# install` ends after the install step, so the suite is not run here.
set -eu
source_dir=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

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
for tool in cmake make g++ groff dpkg-deb dpkg-shlibdeps file; do
    printf '#!/bin/sh\nexit 0\n' >"$bin/$tool"
done
chmod 755 "$bin"/*
for program in dirname id; do
    ln -s "$(command -v "$program")" "$bin/$program"
done

# run CASE FAIL [USER]: .ci/run's install step; its status in $work/CASE.status.
run() {
    name=$1 failing=$2 user=${3:-}
    log=$work/$name.log
    : >"$log"
    chmod 666 "$log"
    set --
    [ -z "$user" ] || set -- "$(command -v setpriv)" --reuid="$user" --regid="$user" --clear-groups
    status=0
    env PATH="$bin" STUB_LOG="$log" STUB_FAIL="$failing" "$@" /bin/bash "$source_dir/.ci/run" install \
        >"$work/$name.out" 2>&1 || status=$?
    echo "$status" >"$work/$name.status"
}
lines() { wc -l <"$work/$1.log"; }
expect_line() {  # CASE NUMBER PATTERN
    sed -n "$2p" "$work/$1.log" | grep -q -- "$3" ||
        { cat "$work/$1.log" "$work/$1.out" >&2; fail "$1: line $2 of the apt-get calls is not /$3/"; }
}

# Both steps succeed: update, then the install of the missing tools only.
run good none
[ "$(cat "$work/good.status")" -eq 0 ] || { cat "$work/good.out" >&2; fail "good: exit status $(cat "$work/good.status")"; }
[ "$(lines good)" -eq 2 ] || { cat "$work/good.log" >&2; fail "good: not two apt-get calls"; }
expect_line good 1 '^uid=0 apt-get update'
expect_line good 2 '^uid=0 apt-get install .* tmux lintian\( \|$\)'
if grep -Eq ' (cmake|make|g\+\+|groff-base|dpkg|dpkg-dev|file)( |$)' "$work/good.log"; then
    fail "good: installs a tool that is there: $(cat "$work/good.log")"
fi

# A failing update stops the run: no install, exit status not 0.
run update-fails update
[ "$(cat "$work/update-fails.status")" -ne 0 ] || fail "update-fails: exit status 0"
[ "$(lines update-fails)" -eq 1 ] || { cat "$work/update-fails.log" >&2; fail "update-fails: went on after the update"; }
expect_line update-fails 1 'apt-get update'

# A failing install stops it as well.
run install-fails install
[ "$(cat "$work/install-fails.status")" -ne 0 ] || fail "install-fails: exit status 0"
[ "$(lines install-fails)" -eq 2 ] || { cat "$work/install-fails.log" >&2; fail "install-fails: not update and install"; }

# Another user than root goes through sudo.
run as-user none 65534
[ "$(cat "$work/as-user.status")" -eq 0 ] || { cat "$work/as-user.out" >&2; fail "as-user: exit status $(cat "$work/as-user.status")"; }
expect_line as-user 1 '^sudo apt-get update'
expect_line as-user 3 '^sudo apt-get install .* tmux lintian'
[ "$(lines as-user)" -eq 4 ] || { cat "$work/as-user.log" >&2; fail "as-user: not two calls through sudo"; }
echo ".ci/run install step: good"
