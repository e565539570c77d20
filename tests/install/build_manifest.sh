#!/usr/bin/env bash
# The tests that install leave the person's build tree as they found it: `record` notes its
# install manifest (or that it has none) before they run, `compare` fails if it changed.
# Usage: build_manifest.sh record|compare BUILD_DIR
set -euo pipefail
build=$2
manifest=$build/install_manifest.txt
note=$build/tests/install-manifest-before.txt
state() {
  if [ -e "$manifest" ]; then sha256sum <"$manifest"; else echo "no manifest"; fi
}
case $1 in
  record) mkdir -p "$(dirname "$note")" && state >"$note" ;;
  compare)
    if [ "$(state)" != "$(cat "$note")" ]; then
      echo "FAIL: the install tests changed $manifest, which uninstalls what the user installed"
      exit 1
    fi ;;
esac
