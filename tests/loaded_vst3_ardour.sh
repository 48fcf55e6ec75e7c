#!/usr/bin/env bash
# Ardour 7, headless: Ardour lists the VST 3 bundle from its default folder (~/.vst3, here a
# private home) and renders a session with two tracks that hear the same noise, one through the
# VST 3 bundle and one through the VST 2 plug-in with its polarity inverted. With the same settings
# the master bus is exactly silent: Ardour renders the two editions to the same bits. A setting
# that differs is heard (the check can fail); the VST 3 edition's Bypass (the host's bypass
# parameter) cancels the VST 2 plug-in's. The session is saved, closed and opened again: the VST 3
# edition comes back with its values and still cancels exactly. Skipped (77) without Ardour and
# for a sanitizer build.
# Usage: loaded_vst3_ardour.sh BUNDLE VST2_PLUGIN
set -euo pipefail
bundle=$1 plugin=$2
. "$(dirname "$0")/ardour_session.sh"
ardour_require "$plugin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ardour_private "$work"
mkdir -p "$work/home/.vst3" "$work/vst"
# Copies with -p: a cache entry written in the same second as the file it describes would count
# as out of date.
cp -rp "$bundle" "$work/home/.vst3/PektChorus.vst3"
cp -p "$plugin" "$work/vst/PektChorus.so"
ardour+=(LXVST_PATH="$work/vst")
"${ardour[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$ardour_scanner" -f "$work/vst/PektChorus.so" \
  >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; exit 1; }
"${ardour[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f \
  "$work/home/.vst3/PektChorus.vst3" >"$work/scan3.log" 2>&1 || { cat "$work/scan3.log"; exit 1; }

# Controls by number: Mix 0, Bypass 6, Voices 7, StereoVoices 8, the same in both editions.
common_lua() {
  echo "local rate = 48000"
  ardour_lua_measure
  cat <<LUA
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Uniform White Noise")
backend:set_sample_rate(rate)
AudioEngine:start(false)
local function find(type)
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if p.type == type and p.name == "PektChorus" then
      print("listed", p.type == ARDOUR.PluginType.VST3 and "VST3" or "VST2", p.name, p.creator, p.unique_id, p.path)
      return p.unique_id
    end
  end
end
local vst3id, vst2id = find(ARDOUR.PluginType.VST3), find(ARDOUR.PluginType.LXVST)
local function set(p, index, value) ARDOUR.LuaAPI.set_processor_param(p, index, value) end
local function values(label, p)
  local shown = {}
  for index = 0, 8 do shown[#shown + 1] = string.format("%.4f", ARDOUR.LuaAPI.get_processor_param(p, index)) end
  print("values", label, table.concat(shown, " "))
end
LUA
}

{
  common_lua
  cat <<LUA
assert(create_session("$work/session", "session", rate))
local tracks = new_tracks(2)
local vst3track, vst2track = tracks[1], tracks[2]
vst3track:set_name("vst3")
vst2track:set_name("vst2")
local vst3 = ARDOUR.LuaAPI.new_plugin(Session, vst3id, ARDOUR.PluginType.VST3, "")
local vst2 = ARDOUR.LuaAPI.new_plugin(Session, vst2id, ARDOUR.PluginType.LXVST, "")
vst2track:phase_control():set_phase_invert(0, true)
vst2track:phase_control():set_phase_invert(1, true)
-- The settings reach both before either runs; both start in the same engine cycle.
for _, p in ipairs({vst3, vst2}) do
  set(p, 0, 0.7)
  set(p, 2, 0.3)
  set(p, 7, 0)
  set(p, 8, 1)
end
AudioEngine:stop(false)
vst3track:add_processor_by_index(vst3, 0, nil, true)
vst2track:add_processor_by_index(vst2, 0, nil, true)
AudioEngine:start(false)
measure("same", tracks)
set(vst3, 0, 0.5)
measure("differ", tracks)
set(vst3, 0, 0.7)
set(vst3, 6, 1)
set(vst2, 6, 1)
measure("bypassed", tracks)
set(vst3, 6, 0)
set(vst2, 6, 0)
values("saved", vst3)
Session:save_state("", false, false, false, false, false)
close_session()
LUA
} >"$work/render.lua"

# The session again, from its file: the VST 3 edition's values are back, and it still cancels
# the VST 2 plug-in (whose values Ardour restores in its own way).
{
  common_lua
  cat <<LUA
assert(load_session("$work/session", "session"))
local tracks = {Session:route_by_name("vst3"):to_track(), Session:route_by_name("vst2"):to_track()}
local vst3 = tracks[1]:nth_plugin(0)
local vst2 = tracks[2]:nth_plugin(0)
values("loaded", vst3)
measure("reloaded", tracks)
close_session()
LUA
} >"$work/reload.lua"

run() {
  (cd "$work" && "${ardour[@]}" timeout 300 ardour7-lua "$1" 2>&1 | tee "$1.log" | grep -E "^(peak|values|listed)" || true)
}
output=$(run "$work/render.lua")
[ -n "$output" ] || tail -n 20 "$work/render.lua.log"
echo "$output"
reloaded=$(run "$work/reload.lua")
[ -n "$reloaded" ] || tail -n 20 "$work/reload.lua.log"
echo "$reloaded"

status=0
grep -qE "^listed\s+VST3\s+PektChorus\s+Brannel Audio\s+71103CCFC4974A9F92820D32E0E88921\s+$work/home/\.vst3/PektChorus\.vst3/" <<<"$output" ||
  { echo "FAIL: Ardour does not list the VST 3 bundle in ~/.vst3"; status=1; }
ardour_expect "$output" same silent
ardour_expect "$output" differ heard
ardour_expect "$output" bypassed silent
saved=$(sed -n 's/^values\s\+saved\s\+//p' <<<"$output")
loaded=$(sed -n 's/^values\s\+loaded\s\+//p' <<<"$reloaded")
[ -n "$saved" ] && [ "$saved" = "$loaded" ] || { echo "FAIL: values saved ($saved) and loaded ($loaded) differ"; status=1; }
ardour_expect "$reloaded" reloaded silent
[ $ardour_failures -eq 0 ] || status=1
[ $status -eq 0 ] && echo "Ardour lists the VST 3 bundle, renders it to the VST 2 edition's bits and keeps its values"
exit $status
