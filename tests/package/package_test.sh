#!/bin/sh
# The packages CPack makes from a build directory:
#   package_test.sh SOURCE_DIR BUILD_DIR VERSION
# The .deb holds the stripped binaries (korvel, korvel-all, korvel-show), the
# gzipped man pages and
# the documents of /usr/share/doc/korvel, carries the project's version and
# its fields, passes lintian without an error, and its korvel, unpacked,
# converts the example document as the built korvel does. The .tar.gz holds
# the same files.
set -eu
source_dir=$1 build_dir=$2 version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -G "DEB;TGZ" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
arch=$(dpkg --print-architecture)
deb=$work/out/korvel_${version}_${arch}.deb
tgz=$work/out/korvel-${version}-Linux.tar.gz
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no $deb"; }
[ -f "$tgz" ] || { ls "$work/out" >&2; fail "no $tgz"; }

# The files, with their modes.
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' >"$work/listing"
for entry in \
    "-rwxr-xr-x ./usr/bin/korvel" \
    "-rwxr-xr-x ./usr/bin/korvel-all" \
    "-rwxr-xr-x ./usr/bin/korvel-show" \
    "-rw-r--r-- ./usr/share/man/man1/korvel.1.gz" \
    "-rw-r--r-- ./usr/share/man/man1/korvel-all.1.gz" \
    "-rw-r--r-- ./usr/share/man/man1/korvel-show.1.gz" \
    "-rw-r--r-- ./usr/share/doc/korvel/copyright" \
    "-rw-r--r-- ./usr/share/doc/korvel/changelog.gz" \
    "-rw-r--r-- ./usr/share/doc/korvel/README.md" \
    "-rw-r--r-- ./usr/share/doc/korvel/CHANGELOG.md" \
    "-rw-r--r-- ./usr/share/doc/korvel/examples/SAMPLE.MTH"; do
    grep -qxF -- "$entry" "$work/listing" || { cat "$work/listing" >&2; fail "the .deb lacks: $entry"; }
done
files=$(grep -c '^-' "$work/listing")
[ "$files" -eq 11 ] || { cat "$work/listing" >&2; fail "the .deb holds $files files, not 11"; }

# The fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korvel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = text ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
field Depends | grep -q 'libc6 (>= ' || fail "Depends without libc6: $(field Depends)"
# libstdc++6 exactly when a program needs it shared (KORVEL_STATIC_CXX_RUNTIME
# links it in).
needs_cxx=no
for program in korvel korvel-all korvel-show; do
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/bin/$program" >"$work/program"
    if readelf -d "$work/program" | grep -q 'NEEDED.*libstdc++'; then needs_cxx=yes; fi
done
if [ "$needs_cxx" = yes ]; then
    field Depends | grep -q 'libstdc++6' || fail "Depends without libstdc++6: $(field Depends)"
else
    field Depends | grep -q 'libstdc++6' && fail "Depends on libstdc++6, which no program needs: $(field Depends)"
fi
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"

# The contents.
dpkg-deb -x "$deb" "$work/root"
for program in korvel korvel-all korvel-show; do
    file "$work/root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped: $(file "$work/root/usr/bin/$program")"
done
cmp -s "$work/root/usr/share/doc/korvel/examples/SAMPLE.MTH" "$source_dir/examples/SAMPLE.MTH" || fail "SAMPLE.MTH differs"
cmp -s "$work/root/usr/share/doc/korvel/CHANGELOG.md" "$source_dir/CHANGELOG.md" || fail "CHANGELOG.md differs"
for page in korvel korvel-all korvel-show; do
    gzip -dc "$work/root/usr/share/man/man1/$page.1.gz" | cmp -s - "$build_dir/doc/$page.1" ||
        fail "$page.1.gz is not the man page of the build"
done
gzip -dc "$work/root/usr/share/doc/korvel/changelog.gz" | head -n 1 | grep -qxF "korvel ($version) unstable; urgency=medium" ||
    fail "changelog.gz does not begin with version $version"
copyright=$work/root/usr/share/doc/korvel/copyright
grep -qxF 'License: MIT' "$copyright" || fail "copyright does not name the MIT licence"
grep -qF 'Copyright (c) 2026 the korvel authors' "$copyright" || fail "copyright lacks the notice of LICENSE"
sed -n 's/^ //p' "$copyright" | sed 's/^\.$//' | tail -n "$(wc -l <"$source_dir/LICENSE")" |
    cmp -s - "$source_dir/LICENSE" || fail "the licence text of copyright differs from LICENSE"

# The packaged korvel converts the example as the built one does.
for who in built packaged; do
    mkdir "$work/$who"
    cp "$source_dir/examples/SAMPLE.MTH" "$work/$who/"
done
(cd "$work/built" && printf '\r' | "$build_dir/korvel" sample >stdout)
(cd "$work/packaged" && printf '\r' | "$work/root/usr/bin/korvel" sample >stdout) || fail "the packaged korvel failed"
printf '\r\n\r\nFile SAMPLE5.MTH created\r\nPress any key\r\n' | cmp -s - "$work/packaged/stdout" ||
    fail "the packaged korvel wrote: $(od -c "$work/packaged/stdout")"
cmp -s "$work/built/SAMPLE5.MTH" "$work/packaged/SAMPLE5.MTH" || fail "the packaged korvel made another SAMPLE5.MTH"
[ -s "$work/packaged/SAMPLE5.MTH" ] || fail "SAMPLE5.MTH is empty"

# lintian: no error (its warnings and notes are shown).
lintian --pedantic --display-info "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi

# The archive holds the same files under its own prefix.
tar -tzf "$tgz" | grep -v '/$' | sed 's|^korvel-[^/]*/||' | sort >"$work/tgz.files"
sed -n 's|^-[^ ]* \./usr/||p' "$work/listing" | sort >"$work/deb.files"
cmp -s "$work/tgz.files" "$work/deb.files" || { diff "$work/deb.files" "$work/tgz.files" >&2; fail "the archive's files differ"; }
echo "package test: $deb and $tgz good"
