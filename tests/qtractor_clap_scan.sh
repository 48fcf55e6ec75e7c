#!/usr/bin/env bash
# Runs Qtractor's plug-in scanner on a PektChorus.clap, as Qtractor does before it lists CLAP
# plug-ins, and checks its one line about it: the name, two audio inputs and outputs, no MIDI,
# nine controls, an editor. Exits 77 (skipped) when Qtractor is not installed.
set -euo pipefail
plugin=$1
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
if [ ! -x "$scanner" ]; then
  echo "skipped: $scanner not found (install qtractor)"
  exit 77
fi
# (With the sanitizer runtime preloaded, the scanner hangs in a system library's exit handler.)
. "$(dirname "$0")/sanitizer_build.sh"
skip_for_sanitizer_build "$plugin" "the scanner"

# The scanner reads "TYPE:FILE" lines and answers one line per plug-in:
# TYPE|name|audio ins:outs|midi ins:outs|control ins:outs|flags|file|index|id
answer=$(echo "CLAP:$plugin" | timeout 60 "$scanner")
echo "$answer"
IFS='|' read -r type name audio midi controls flags file index id <<<"$answer"
status=0
check() { [ "$2" = "$3" ] && echo "ok: $1" || { echo "FAIL: $1 is '$3', expected '$2'"; status=1; }; }
check type CLAP "$type"
check name PektChorus "$name"
check "audio ins:outs" 2:2 "$audio"
check "midi ins:outs" 0:0 "$midi"
check "control ins:outs" 9:0 "$controls"
check "editor flag" yes "$(grep -q 'GUI' <<<"$flags" && echo yes || echo no)"
check file "$plugin" "$file"
exit $status
