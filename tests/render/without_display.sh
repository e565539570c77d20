#!/usr/bin/env bash
# modeler-render where there is no X display at all, as on a server: the whole animation
# cycle of a pose as 24 scene files and 24 pictures, with DISPLAY unset.
# Usage: without_display.sh MODELER_RENDER
set -euo pipefail
render=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
printf '0.3 2.8 -45 0 0 0 0\n0 0.4\n2 30\n12 20\n' >p.pos

env -u DISPLAY -u XAUTHORITY "$render" --pose p.pos --frames 24 --ray f-%02d.ray \
  --png f-%02d.png 2>errors.txt

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
scenes=$(find . -name 'f-[0-9][0-9].ray' | wc -l)
pictures=$(find . -name 'f-[0-9][0-9].png' | wc -l)
[ "$scenes" = 24 ] || fail "$scenes scene files instead of 24"
[ "$pictures" = 24 ] || fail "$pictures pictures instead of 24"
for i in 00 23; do
  head -c 18 "f-$i.ray" | grep -q '^KRV-raytracer 1.0' || fail "f-$i.ray is no scene file"
  [ "$(od -An -tx1 -N8 "f-$i.png" | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "f-$i.png is no PNG"
done
# The scenes' warning, once for the whole run.
[ "$(cat errors.txt)" = "Ray file format output is buggy (vrim)" ] ||
  fail "unexpected messages: $(cat errors.txt)"

[ "$failures" = 0 ] || exit 1
echo "24 scene files and 24 pictures written with no display"
