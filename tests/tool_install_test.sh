#!/usr/bin/env bash
# cmake --install lays the files out as the Debian package does, honours --prefix and DESTDIR,
# and the installed render tool finds the installed plug-in.
# Usage: tool_install_test.sh CMAKE BUILD_FOLDER PLUGIN_FILE SOURCE_FOLDER
set -euo pipefail
cmake=$1 build=$2 plugin=$3 source=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
expected="bin/pektchorus-render
lib/clap/PektChorus.clap
lib/lv2/PektChorus.lv2/PektChorus.so
lib/lv2/PektChorus.lv2/PektChorus.ttl
lib/lv2/PektChorus.lv2/PektChorus_ui.so
lib/lv2/PektChorus.lv2/manifest.ttl
lib/vst/PektChorus.so
lib/vst3/PektChorus.vst3/Contents/Resources/moduleinfo.json
lib/vst3/PektChorus.vst3/Contents/x86_64-linux/PektChorus.so
share/doc/pektchorus/LiberationSans-LICENSE.txt
share/doc/pektchorus/README.md
share/doc/pektchorus/copyright
share/man/man1/pektchorus-render.1"
actual=$(cd "$work/prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || { echo "FAIL: installed files differ:"; diff <(echo "$expected") <(echo "$actual"); exit 1; }
cmp "$plugin" "$work/prefix/lib/vst/PektChorus.so"
cmp "$build/PektChorus.clap" "$work/prefix/lib/clap/PektChorus.clap"
diff -r "$build/PektChorus.vst3" "$work/prefix/lib/vst3/PektChorus.vst3"
for file in PektChorus.so PektChorus_ui.so manifest.ttl PektChorus.ttl; do
  cmp "$build/PektChorus.lv2/$file" "$work/prefix/lib/lv2/PektChorus.lv2/$file"
done
cmp "$source/tools/pektchorus-render.1" "$work/prefix/share/man/man1/pektchorus-render.1"
cmp "$source/packaging/copyright" "$work/prefix/share/doc/pektchorus/copyright"
[ -x "$work/prefix/bin/pektchorus-render" ]

DESTDIR="$work/stage" "$cmake" --install "$build" --prefix /usr >/dev/null
cmp "$plugin" "$work/stage/usr/lib/vst/PektChorus.so"
cmp "$build/PektChorus.clap" "$work/stage/usr/lib/clap/PektChorus.clap"
diff -r "$build/PektChorus.vst3" "$work/stage/usr/lib/vst3/PektChorus.vst3"
cmp "$build/PektChorus.lv2/PektChorus.so" "$work/stage/usr/lib/lv2/PektChorus.lv2/PektChorus.so"

# Run from another folder with nothing in the home folder: the tool finds the plug-in through
# VST_PATH and says which file it loaded.
mkdir -p "$work/elsewhere" "$work/home"
info=$(cd "$work/elsewhere" && env -u LXVST_PATH HOME="$work/home" \
  VST_PATH="$work/prefix/lib/vst" "$work/prefix/bin/pektchorus-render" --info)
first=$(head -n1 <<<"$info")
[ "$first" = "plug-in     $work/prefix/lib/vst/PektChorus.so" ] || { echo "FAIL: --info says: $first"; exit 1; }
# With no VST_PATH, the installed tool finds the plug-in installed beside it, in ../lib/vst.
info=$(cd "$work/elsewhere" && env -u LXVST_PATH -u VST_PATH HOME="$work/home" "$work/prefix/bin/pektchorus-render" --info)
first=$(head -n1 <<<"$info")
[ "$first" = "plug-in     $work/prefix/lib/vst/PektChorus.so" ] || { echo "FAIL: --info without VST_PATH says: $first"; exit 1; }

# An LV2 host finds the installed bundle where LV2_PATH points (where lilv's tools are installed).
# (Its output is read whole first: grep -q stopping early would end lv2info with SIGPIPE, which
# pipefail would report as a failure.)
if command -v lv2info >/dev/null; then
  described=$(LV2_PATH="$work/prefix/lib/lv2" lv2info urn:brannel-audio:pektchorus 2>/dev/null || true)
  grep -q "Binary: *file://$work/prefix/lib/lv2/PektChorus.lv2/PektChorus.so" <<<"$described" ||
    { echo "FAIL: lv2info does not find the installed bundle"; exit 1; }
fi
echo "installed under a prefix and under DESTDIR; the installed tool loads the installed plug-in"
