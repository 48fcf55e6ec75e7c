#!/usr/bin/env bash
# Ardour 7, headless: a session with two tracks that hear the same noise, one through the LV2
# bundle and one through the VST 2 plug-in with its polarity inverted. With the same settings the
# master bus is exactly silent (peak -inf): Ardour renders the two editions to the same bits. A
# setting that differs is heard (the check can fail), and the host's bypass of the LV2 edition
# cancels the VST 2 plug-in's Bypass. Private home, cache and plug-in paths; skipped (77) without
# Ardour and for a sanitizer build, whose plug-ins Ardour cannot load. Measured in samples the
# engine processed (tests/ardour_session.sh), so a loaded machine changes nothing but the time.
# Usage: loaded_lv2_ardour.sh BUNDLE VST2_PLUGIN
set -euo pipefail
bundle=$1 plugin=$2
. "$(dirname "$0")/ardour_session.sh"
ardour_require "$plugin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lv2" "$work/vst"
ln -s "$bundle" "$work/lv2/PektChorus.lv2"
# -p: the copy keeps its older time; a cache entry written in the same second as the file it
# describes would count as out of date.
cp -p "$plugin" "$work/vst/PektChorus.so"
ardour_private "$work"
ardour+=(LV2_PATH="$work/lv2:/usr/lib/lv2" LXVST_PATH="$work/vst")
"${ardour[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$ardour_scanner" -f "$work/vst/PektChorus.so" \
  >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; exit 1; }

{
  echo "local rate = 48000"
  ardour_lua_measure
  cat <<LUA
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Uniform White Noise")
backend:set_sample_rate(rate)
AudioEngine:start(false)
assert(create_session("$work/session", "session", rate))
local lv2track, vsttrack = table.unpack(new_tracks(2))
local vstid = nil
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.LXVST and p.name == "PektChorus" then vstid = p.unique_id end
end
local lv2 = ARDOUR.LuaAPI.new_plugin(Session, "urn:brannel-audio:pektchorus", ARDOUR.PluginType.LV2, "")
local vst = ARDOUR.LuaAPI.new_plugin(Session, vstid, ARDOUR.PluginType.LXVST, "")
vsttrack:phase_control():set_phase_invert(0, true)
vsttrack:phase_control():set_phase_invert(1, true)
-- Controls by number: Mix 0, Bypass 6 (LV2: enabled), Voices 7, StereoVoices 8.
local function set(index, lv2value, vstvalue)
  ARDOUR.LuaAPI.set_processor_param(lv2, index, lv2value)
  ARDOUR.LuaAPI.set_processor_param(vst, index, vstvalue)
end
-- The settings reach both before either runs; both start in the same engine cycle.
set(0, 70, 0.7)
set(7, 2, 0)
set(8, 1, 1)
AudioEngine:stop(false)
lv2track:add_processor_by_index(lv2, 0, nil, true)
vsttrack:add_processor_by_index(vst, 0, nil, true)
assert(AudioEngine:start(false) == 0)
run_for(rate // 10)
print("ready")
local measured = {lv2track, vsttrack}
measure("same", measured)
ARDOUR.LuaAPI.set_processor_param(lv2, 0, 50)
measure("differ", measured)
set(0, 70, 0.7)
set(6, 0, 1)
measure("bypassed", measured)
close_session()
LUA
} >"$work/cancel.lua"
output=$(ardour_lua_run "$work/cancel.lua" "$work/ardour.log")
echo "$output"
ardour_expect "$output" same silent
ardour_expect "$output" differ heard
ardour_expect "$output" bypassed silent
[ $ardour_failures -eq 0 ] || exit 1
echo "Ardour renders the LV2 and the VST 2 editions to the same bits"
