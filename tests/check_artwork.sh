#!/usr/bin/env bash
# The committed editor bitmaps are exactly what the artwork generator writes.
# Usage: check_artwork.sh <generator> <resources folder>
set -euo pipefail
generator=$1
committed=$2
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$generator" "$fresh"
status=0
for file in panel.bmp handle_lit.bmp handle_dim.bmp about.bmp led_strip.bmp; do
  if ! cmp -s "$fresh/$file" "$committed/$file"; then
    echo "$file differs from what the generator writes (rebuild the editor-artwork target)" >&2
    status=1
  fi
done
for file in "$fresh"/*.bmp "$committed"/*.bmp; do
  name=$(basename "$file")
  [ -e "$fresh/$name" ] && [ -e "$committed/$name" ] || { echo "$name: only in one of the folders" >&2; status=1; }
done
[ $status -eq 0 ] && echo "editor bitmaps match the generator"
exit $status
