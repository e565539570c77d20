#!/usr/bin/env bash
# Installs a built tree into a fresh prefix, as `cmake --install` would for a user, and
# checks that the program, its off-screen companion and its video module, its desktop entry
# and its icons land where desktops look, and the manual pages and the shell completion where
# man and bash-completion look.
# With the Python the module was built for, the module is imported from the prefix by that
# Python, which draws a picture and writes a video through the installed video module; and
# installed for one user, into ~/.local, that Python imports it with no PYTHONPATH at all.
# Usage: check_install.sh BUILD_DIR [PYTHON]
set -euo pipefail
build=$1
python=${2:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$(dirname "${BASH_SOURCE[0]}")/install_build.sh" "$build" "$prefix"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ -x "$prefix/bin/modeler" ] || fail "bin/modeler is missing or not executable"
[ -x "$prefix/bin/modeler-render" ] || fail "bin/modeler-render is missing or not executable"
[ -x "$prefix/bin/modeler-render-submit" ] ||
  fail "bin/modeler-render-submit is missing or not executable"
entry=$prefix/share/applications/modeler.desktop
png=$prefix/share/icons/hicolor/48x48/apps/modeler.png
svg=$prefix/share/icons/hicolor/scalable/apps/modeler.svg
for file in "$entry" "$png" "$svg"; do
  [ -s "$file" ] || fail "${file#"$prefix"/} is missing or empty"
done

if [ -s "$entry" ]; then
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
  # The entry must start what was installed and name the icon that was installed.
  grep -qx 'Exec=modeler' "$entry" || fail "Exec is not the installed program"
  grep -qx 'Icon=modeler' "$entry" || fail "Icon is not the installed icon's name"
  # The class the program gives its windows, so a task bar ties them to the entry.
  grep -qx 'StartupWMClass=Modeler' "$entry" || fail "StartupWMClass is not the windows' class"
fi
if [ -s "$png" ]; then
  # PNG signature, then the IHDR chunk: width and height as 32-bit big-endian numbers.
  size=$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')
  [ "$size" = "0000003000000030" ] || fail "the PNG icon is not 48x48 (IHDR size $size)"
fi
if [ -s "$svg" ]; then
  grep -q '<svg' "$svg" || fail "the scalable icon is not an SVG"
fi

# man finds both pages under the prefix by name, as it would under /usr/local.
for page in modeler modeler-render; do
  found=$(MANPATH="$prefix/share/man" man -w "$page" 2>/dev/null) || true
  [ "$found" = "$prefix/share/man/man1/$page.1" ] || fail "man does not find $page(1) (found '$found')"
done
# The video module, which modeler-render loads from the library folder to write a video.
[ -n "$(find "$prefix" -path '*/modeler/modeler-video.so' -type f)" ] ||
  fail "the video module modeler-video.so is not installed"
# ... and finds there: the installed command writes a video, with no build tree around.
if [ -x "$prefix/bin/modeler-render" ]; then
  (cd "$prefix" && bin/modeler-render --size 64x48 --frames 2 --video walk.mp4) ||
    fail "the installed modeler-render cannot write a video"
  [ -s "$prefix/walk.mp4" ] || fail "the installed modeler-render wrote no video"
fi
if [ -n "$python" ]; then
  # Under a prefix this Python does not read, in its plain layout, reached through PYTHONPATH.
  module=$(find "$prefix" -name 'modeler.cpython*.so')
  [ "${module#"$prefix"/}" != "${module#"$prefix"/lib/python3.*/site-packages/}" ] ||
    fail "the Python module is not in lib/python3.X/site-packages (found '$module')"
  (cd "$prefix" && PYTHONPATH=$(dirname "$module") "$python" -c '
import modeler
assert modeler.render(size=(32, 24)).shape == (24, 32, 3)
modeler.write(frames=2, size=(64, 48), video="walk.webm")
') || fail "the installed Python module cannot be imported, draw or write a video"
  [ -s "$prefix/walk.webm" ] || fail "the installed Python module wrote no video"
  # For one user: where Python looks by itself.
  home=$prefix/home
  mkdir -p "$home"
  HOME=$home "$(dirname "${BASH_SOURCE[0]}")/install_build.sh" "$build" "$home/.local"
  (cd "$home" && env -u PYTHONPATH HOME="$home" "$python" -c '
import os, modeler
assert modeler.__file__.startswith(os.path.expanduser("~/.local/lib/")), modeler.__file__
modeler.write(size=(32, 24), png="one.png")
') || fail "the module installed into ~/.local is not imported from there"
  [ -s "$home/one.png" ] || fail "the module installed into ~/.local wrote no picture"
fi
[ -s "$prefix/share/modeler/blender-import.py" ] || fail "share/modeler/blender-import.py is missing"
completion=$prefix/share/bash-completion/completions/modeler-render
[ -s "$completion" ] || fail "${completion#"$prefix"/} is missing or empty"

[ "$failures" = 0 ] || exit 1
echo "installed layout is complete"
