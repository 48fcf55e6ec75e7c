#!/usr/bin/env bash
# Runs Ardour's VST 2 scanner on the built plug-in, as Ardour does before it lists a plug-in, and
# checks what it recorded in its cache file. Exits 77 (skipped) when Ardour is not installed.
set -euo pipefail
plugin=$1
scanner=/usr/lib/ardour7/ardour-vst-scanner
if [ ! -x "$scanner" ]; then
  echo "skipped: $scanner not found (install the 'host' group: scripts/setup host)"
  exit 77
fi

# (With the sanitizer runtime preloaded, the scanner hangs in a system library's exit handler.)
. "$(dirname "$0")/sanitizer_build.sh"
skip_for_sanitizer_build "$plugin" "the scanner"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The scanner reads the file name it is given; a private copy keeps its cache key stable.
cp "$plugin" "$work/PektChorus.so"
mkdir -p "$work/cache" "$work/home"
XDG_CACHE_HOME="$work/cache" HOME="$work/home" LD_LIBRARY_PATH=/usr/lib/ardour7 \
  timeout 120 "$scanner" -f -v "$work/PektChorus.so"

shopt -s nullglob
files=("$work"/cache/ardour7/vst/*.v2i)
[ ${#files[@]} -eq 1 ] || { echo "FAIL: expected one .v2i cache file, found ${#files[@]}"; exit 1; }
info=$(cat "${files[0]}")
echo "$info"

status=0
expect() {
  if grep -q -- "$1=\"$2\"" <<<"$info"; then
    echo "ok: $1=\"$2\""
  else
    echo "FAIL: $1 is not \"$2\""
    status=1
  fi
}
[ "$(grep -c '<VST2Info ' <<<"$info")" -eq 1 ] || { echo "FAIL: expected exactly one plug-in"; status=1; }
expect name PektChorus
expect creator "Brannel Audio"
expect id 1349206888            # 'PkCh'
expect category Effect
expect n_inputs 2
expect n_outputs 2
expect is_instrument 0
expect can_process_replace 1
expect has_editor 1
exit $status
