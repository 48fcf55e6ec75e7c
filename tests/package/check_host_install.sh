#!/usr/bin/env bash
# Installs the Debian package on this machine, checks that Ardour lists the plug-in from its
# default VST path, the LV2 bundle from its default LV2 path and the VST 3 bundle from its default
# VST 3 path, and that the render tool finds the plug-in from any folder, then removes the package
# and checks that none of its files is left (folders other packages also own stay).
# Skipped (exit 77) where Ardour is missing or where PektChorus is already installed, which this
# check must not disturb. Needs root.
# Usage: check_host_install.sh DEB
set -euo pipefail
deb=$1
scanner=/usr/lib/ardour7/ardour-vst-scanner
if ! command -v ardour7-lua >/dev/null || [ ! -x "$scanner" ]; then
  echo "skipped: Ardour 7 is not installed (scripts/setup host)"
  exit 77
fi
if dpkg-query -W pektchorus >/dev/null 2>&1 || [ -e /usr/lib/vst/PektChorus.so ] ||
  [ -e /usr/local/lib/vst/PektChorus.so ] || [ -e /usr/lib/lv2/PektChorus.lv2 ] ||
  [ -e /usr/local/lib/lv2/PektChorus.lv2 ] || [ -e /usr/lib/vst3/PektChorus.vst3 ] ||
  [ -e /usr/local/lib/vst3/PektChorus.vst3 ]; then
  echo "skipped: PektChorus is already installed on this machine (package or cmake --install)"
  exit 77
fi

work=$(mktemp -d)
installed=0
cleanup() {
  [ $installed -eq 0 ] || dpkg -r pektchorus >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
installed=1
files=$(dpkg -L pektchorus)

# Ardour with a private home, cache and configuration and no VST_PATH or LXVST_PATH: the scan
# Ardour runs on a new plug-in writes its cache entry, then Ardour's plug-in manager lists what
# it finds on its default path.
mkdir -p "$work/home" "$work/cache" "$work/config" "$work/elsewhere"
ardour_env=(env -u VST_PATH -u LXVST_PATH -u LV2_PATH HOME="$work/home" XDG_CACHE_HOME="$work/cache"
  XDG_CONFIG_HOME="$work/config")
"${ardour_env[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f \
  /usr/lib/vst/PektChorus.so >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; fail "scanner failed"; }
"${ardour_env[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f \
  /usr/lib/vst3/PektChorus.vst3 >"$work/scan3.log" 2>&1 || { cat "$work/scan3.log"; fail "VST 3 scanner failed"; }
cat >"$work/list.lua" <<'LUA'
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local plugins = ARDOUR.LuaAPI.list_plugins() -- kept in a variable: iterating a temporary crashes
for p in plugins:iter() do
  if p.type == ARDOUR.PluginType.LXVST then print("LXVST:", p.name, p.creator, p.path) end
  if p.type == ARDOUR.PluginType.LV2 and p.name == "PektChorus" then print("LV2:", p.name, p.creator, p.unique_id) end
  if p.type == ARDOUR.PluginType.VST3 and p.name == "PektChorus" then print("VST3:", p.name, p.creator, p.path) end
end
LUA
listed=$(cd "$work/elsewhere" && "${ardour_env[@]}" timeout 300 ardour7-lua "$work/list.lua" 2>/dev/null |
  grep -E '^(LXVST|LV2|VST3):' || true)
echo "Ardour lists: ${listed:-nothing}"
grep -qE '^LXVST:\s+PektChorus\s+Brannel Audio\s+/usr/lib/vst/PektChorus\.so$' <<<"$listed" ||
  fail "Ardour does not list /usr/lib/vst/PektChorus.so"
grep -qE '^LV2:\s+PektChorus\s+Brannel Audio\s+urn:brannel-audio:pektchorus$' <<<"$listed" ||
  fail "Ardour does not list the LV2 bundle in /usr/lib/lv2"
grep -qE '^VST3:\s+PektChorus\s+Brannel Audio\s+/usr/lib/vst3/PektChorus\.vst3/Contents/x86_64-linux/PektChorus\.so$' <<<"$listed" ||
  fail "Ardour does not list the VST 3 bundle in /usr/lib/vst3"

first=$(cd "$work/elsewhere" && env -u VST_PATH -u LXVST_PATH HOME="$work/home" \
  pektchorus-render --info | head -n1)
[ "$first" = "plug-in     /usr/lib/vst/PektChorus.so" ] || fail "pektchorus-render --info says: $first"

dpkg -r pektchorus >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r failed"; }
installed=0
# Folders such as /usr/bin or another plug-in package's /usr/lib/vst stay; the package's own
# files and folders go.
echo "$files" >"$work/files"
left=$("$(dirname "$0")/package_leftovers.sh" / "$work/files") || fail "dpkg -r left behind: $left"
dpkg-query -W pektchorus >/dev/null 2>&1 && fail "dpkg still knows pektchorus after dpkg -r"
[ $status -eq 0 ] && echo "installed on this machine, found by Ardour (VST 2, LV2 and VST 3) and by the render tool, removed without a trace"
exit $status
