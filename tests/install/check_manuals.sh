#!/usr/bin/env bash
# The manual pages as man shows them: both render with `man -l` without a warning, and
# modeler-render's page has an entry and an example for every option that its --help lists,
# and no entry for an option that --help does not know; and the user guide's list of options
# (docs/modeler-render.md) holds every option of --help, and no other.
# Usage: check_manuals.sh MODELER_RENDER DATA_DIR USER_GUIDE
set -euo pipefail
render=$1
data=$2
guide=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Wide enough that no entry or example is broken across lines.
show() {
  MANWIDTH=200 LC_ALL=C.UTF-8 man --warnings -l "$1" 2>"$scratch/warnings"
}

for page in modeler.1 modeler-render.1; do
  show "$data/$page" >"$scratch/$page.txt" || fail "man -l cannot render $page"
  [ -s "$scratch/warnings" ] && fail "man -l warns about $page: $(head -n 3 "$scratch/warnings")"
  grep -q '^NAME' "$scratch/$page.txt" || fail "$page renders with no NAME section"
done

text=$scratch/modeler-render.1.txt
# An entry starts at the left of the options' column; an example is a command line.
entries=$(grep -oE '^ {7}--[a-z][a-z-]*' "$text" | tr -d ' ' | sort -u)
examples=$(grep -E '^ +modeler-render( |$)' "$text")
"$render" --help >"$scratch/help" || fail "modeler-render --help failed"
options=$(grep -oE -- '--[a-z][a-z-]*' "$scratch/help" | sort -u)
[ -n "$options" ] || fail "modeler-render --help lists no options"

for option in $options; do
  grep -qxF -- "$option" <<<"$entries" || fail "modeler-render(1) has no entry for $option"
  grep -qE -- "(^| )$option([ =]|$)" <<<"$examples" ||
    fail "modeler-render(1) has no example of $option"
done
for option in $entries; do
  grep -qxF -- "$option" <<<"$options" || fail "modeler-render(1) documents $option, unknown to --help"
done

# The guide's table: a row per option or two, each named in its first cell.
listed=$(grep -E '^\| `--' "$guide" | cut -d'|' -f2 | grep -oE -- '--[a-z][a-z-]*' | sort -u)
for option in $options; do
  grep -qxF -- "$option" <<<"$listed" || fail "$(basename "$guide") does not list $option"
done
for option in $listed; do
  grep -qxF -- "$option" <<<"$options" || fail "$(basename "$guide") lists $option, unknown to --help"
done

[ "$failures" = 0 ] || exit 1
echo "both pages render; modeler-render(1) and $(basename "$guide") cover the" \
  "$(wc -w <<<"$options") options of --help"
