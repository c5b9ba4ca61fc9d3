#!/usr/bin/env bash
# Builds korvel and converts a copy of the bundled example document,
# then shows both documents byte by byte.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-example -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-example -j "$(nproc 2>/dev/null || echo 2)" --target korvel >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp examples/SAMPLE.MTH "$work/"
cd "$work"
korvel="$OLDPWD/build-example/korvel"
status=0
if [ -t 0 ]; then
  "$korvel" SAMPLE || status=$?             # answer "Press any key" with Enter
else
  printf '\r' | "$korvel" SAMPLE || status=$?
fi
echo
echo "exit status $status"
echo "--- SAMPLE.MTH (input) ---"
od -c SAMPLE.MTH
echo "--- SAMPLE5.MTH (output) ---"
od -c SAMPLE5.MTH
