#!/usr/bin/env bash
# Ardour 7, headless: a session with two tracks that hear the same noise, one through the LV2
# bundle and one through the VST 2 plug-in with its polarity inverted. With the same settings the
# master bus is exactly silent (peak -inf): Ardour renders the two editions to the same bits. A
# setting that differs is heard (the check can fail), and the host's bypass of the LV2 edition
# cancels the VST 2 plug-in's Bypass. Private home, cache and plug-in paths; skipped (77) without
# Ardour and for a sanitizer build, whose plug-ins Ardour cannot load.
# Usage: loaded_lv2_ardour.sh BUNDLE VST2_PLUGIN
set -euo pipefail
bundle=$1 plugin=$2
scanner=/usr/lib/ardour7/ardour-vst-scanner
if ! command -v ardour7-lua >/dev/null || [ ! -x "$scanner" ]; then
  echo "skipped: Ardour 7 is not installed (scripts/setup host)"
  exit 77
fi
. "$(dirname "$0")/sanitizer_build.sh"
skip_for_sanitizer_build "$plugin" Ardour
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/cache" "$work/config" "$work/lv2" "$work/vst"
ln -s "$bundle" "$work/lv2/PektChorus.lv2"
# -p: the copy keeps its older time; a cache entry written in the same second as the file it
# describes would count as out of date.
cp -p "$plugin" "$work/vst/PektChorus.so"
ardour=(env -u VST_PATH HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
  LV2_PATH="$work/lv2:/usr/lib/lv2" LXVST_PATH="$work/vst")
"${ardour[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f "$work/vst/PektChorus.so" \
  >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; exit 1; }

cat >"$work/cancel.lua" <<LUA
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Uniform White Noise")
backend:set_sample_rate(48000)
AudioEngine:start(false)
assert(create_session("$work/session", "session", 48000))
local tracks = Session:new_audio_track(2, 2, nil, 2, "t", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, true)
local lv2track, vsttrack = tracks:front(), tracks:back()
local vstid = nil
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.LXVST and p.name == "PektChorus" then vstid = p.unique_id end
end
local lv2 = ARDOUR.LuaAPI.new_plugin(Session, "urn:brannel-audio:pektchorus", ARDOUR.PluginType.LV2, "")
local vst = ARDOUR.LuaAPI.new_plugin(Session, vstid, ARDOUR.PluginType.LXVST, "")
local nogroup = PBD.GroupControlDisposition.NoGroup
for _, t in ipairs({lv2track, vsttrack}) do
  -- Both hear the same two inputs (Ardour connects successive tracks to successive ones).
  t:input():disconnect_all(nil)
  t:input():audio(0):connect("system:capture_1")
  t:input():audio(1):connect("system:capture_2")
  t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, nogroup)
end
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
AudioEngine:start(false)
local function peak(label)
  ARDOUR.LuaAPI.usleep(1000000)
  local meter = Session:master_out():peak_meter()
  meter:reset_max()
  ARDOUR.LuaAPI.usleep(1500000)
  print("peak", label, meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak),
    meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak))
end
peak("same")
ARDOUR.LuaAPI.set_processor_param(lv2, 0, 50)
peak("differ")
set(0, 70, 0.7)
set(6, 0, 1)
peak("bypassed")
close_session()
LUA
output=$(cd "$work" && "${ardour[@]}" timeout 300 ardour7-lua "$work/cancel.lua" 2>&1 | tee "$work/ardour.log" | grep "^peak" || true)
[ -n "$output" ] || tail -n 20 "$work/ardour.log"
echo "$output"
status=0
expect() {  # label, "silent" or "heard"
  local line
  line=$(grep -E "^peak\s+$1\s" <<<"$output" || true)
  [ -n "$line" ] || { echo "FAIL: no measurement '$1'"; status=1; return; }
  local silent=no
  grep -qE "\s-inf\s+-inf$" <<<"$line" && silent=yes
  if [ "$2" = silent ] && [ $silent = no ]; then echo "FAIL: $1: the master bus is not silent"; status=1; fi
  if [ "$2" = heard ] && [ $silent = yes ]; then echo "FAIL: $1: a difference was not heard"; status=1; fi
}
expect same silent
expect differ heard
expect bypassed silent
[ $status -eq 0 ] && echo "Ardour renders the LV2 and the VST 2 editions to the same bits"
exit $status
