#!/usr/bin/env bash
# cmake --install puts the plug-in into the first VST_PATH entry, else into ~/.vst.
# Usage: tool_install_test.sh CMAKE BUILD_FOLDER PLUGIN_FILE
set -euo pipefail
cmake=$1 build=$2 plugin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$plugin")

env -u VST_PATH HOME="$work/home" "$cmake" --install "$build" >/dev/null
cmp "$plugin" "$work/home/.vst/$name"

VST_PATH=":$work/first:$work/second" HOME="$work/unused" "$cmake" --install "$build" >/dev/null
cmp "$plugin" "$work/first/$name"
[ ! -e "$work/second" ] && [ ! -e "$work/unused" ]

VST_PATH="$work/target" DESTDIR="$work/stage" "$cmake" --install "$build" >/dev/null
cmp "$plugin" "$work/stage$work/target/$name"
echo "installed into ~/.vst, the first VST_PATH entry and under DESTDIR"
