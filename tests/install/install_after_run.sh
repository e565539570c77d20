#!/usr/bin/env bash
# What a person does on a machine without a display: `scripts/run` in a fresh copy of the
# source (it builds, then says there is no display), then the front page's install command.
# Everything must install, as after `scripts/test`.
# Usage: install_after_run.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

# The source as a checkout has it: no build trees.
(cd "$source_dir" && tar -cf - --exclude='./build*' --exclude=./.git .) | (cd "$copy" && tar -xf -)

# The build folder is made beforehand with no optimisation and no debug information, which
# scripts/run keeps: the programs then build in a fraction of the time, and what matters
# here, which programs scripts/run builds, is the same.
cmake -S "$copy" -B "$copy/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g0" >/dev/null

status=0
env -u DISPLAY "$copy/scripts/run" >"$copy/run.log" 2>&1 || status=$?
if [ "$status" != 1 ] || ! grep -q '^No X display' "$copy/run.log"; then
  echo "FAIL: scripts/run did not build and stop for want of a display (status $status):"
  tail -n 20 "$copy/run.log"
  exit 1
fi

"$here/check_install.sh" "$copy/build"
