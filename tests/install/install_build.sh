#!/usr/bin/env bash
# Installs a build tree into a prefix as `cmake --install BUILD --prefix PREFIX` does, and
# leaves the build tree as it was: cmake --install rewrites BUILD/install_manifest.txt, the
# list of what was installed that a person removes an install with (the front page's
# uninstall command), so the person's own list is kept aside and put back. Tests that install
# the same tree side by side take turns.
# Usage: install_build.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
manifest=$build/install_manifest.txt
exec 9>"$build/.install-turn.lock"
flock 9
kept=$(mktemp "$build/.install_manifest.XXXXXX")
had_manifest=0
if [ -e "$manifest" ]; then
  cp -p "$manifest" "$kept"
  had_manifest=1
fi
put_back() {
  if [ "$had_manifest" = 1 ]; then
    mv -f "$kept" "$manifest"
  else
    rm -f "$manifest" "$kept"
  fi
}
trap put_back EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
