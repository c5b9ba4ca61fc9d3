#!/bin/sh
# The man pages of a build directory:
#   man_pages_test.sh DOC_DIR VERSION CALL_SITES_HEADER PAGE...
# groff finds nothing to warn about in any of them (-ww), each carries the
# project's version in its .TH line, and korvel.1 gives the address of every
# call site of the converter.
set -eu
doc_dir=$1 version=$2 call_sites=$3
shift 3
status=0
for page in "$@"; do
    file=$doc_dir/$page
    warnings=$(LC_ALL=C groff -ww -man -z "$file" 2>&1) || { echo "FAIL: groff failed on $page" >&2; status=1; }
    if [ -n "$warnings" ]; then
        printf 'FAIL: groff on %s:\n%s\n' "$page" "$warnings" >&2
        status=1
    fi
    th=$(sed -n '/^\.TH /{p;q;}' "$file")
    case $th in
        *"\"korvel $version\""*) ;;
        *) echo "FAIL: $page: .TH line without \"korvel $version\": $th" >&2; status=1 ;;
    esac
    case $th in
        *'@'*) echo "FAIL: $page: .TH line not filled in: $th" >&2; status=1 ;;
    esac
done

# Every call site's address, as the report prints it (segment:offset).
[ -f "$call_sites" ] || { echo "FAIL: no $call_sites" >&2; exit 1; }
offsets=$(sed -n 's/.*{kConverterSegment, 0x\([0-9A-Fa-f]\{4\}\)}.*/\1/p' "$call_sites" | tr 'a-f' 'A-F')
[ -n "$offsets" ] || { echo "FAIL: no call sites read from $call_sites" >&2; exit 1; }
for offset in $offsets; do
    grep -q "0F2C:$offset" "$doc_dir/korvel.1" || { echo "FAIL: korvel.1 lacks the address 0F2C:$offset" >&2; status=1; }
done
exit $status
