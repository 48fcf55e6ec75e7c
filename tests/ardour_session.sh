# Sourced by the tests that drive Ardour 7 headless (ardour7-lua): the skip without Ardour or for
# a sanitizer build, a private home, cache and configuration, the Lua functions that measure the
# master bus, and the check of what they printed.
#
# Every wait is counted in samples the engine has processed, not in seconds: on a loaded machine
# the engine's cycles come late, and a wait in seconds could measure cycles the settings had not
# reached yet, or none at all. Each measurement also reports the signal on the plug-ins' own
# tracks, so a silent master bus means cancelled signals, never an engine that did not run, and
# whether the tracks are still wired as the test wired them: Ardour auto-connects a new track in
# a thread of its own, which on a loaded machine can connect the second track to other capture
# ports (other noise) after the test has wired it, so tracks are made without it.

ardour_scanner=/usr/lib/ardour7/ardour-vst-scanner

# ardour_require PLUGIN: exits 77 (skipped) without Ardour 7, or when PLUGIN is a sanitizer build.
ardour_require() {
  if ! command -v ardour7-lua >/dev/null || [ ! -x "$ardour_scanner" ]; then
    echo "skipped: Ardour 7 is not installed (scripts/setup host)"
    exit 77
  fi
  . "$(dirname "${BASH_SOURCE[0]}")/sanitizer_build.sh"
  skip_for_sanitizer_build "$1" Ardour
}

# ardour_private WORK: makes WORK's home, cache and configuration folders and sets the array
# `ardour`, the environment to start Ardour's programs in (add the plug-in paths to it).
ardour_private() {
  mkdir -p "$1/home" "$1/cache" "$1/config"
  ardour=(env -u VST_PATH -u LXVST_PATH -u LV2_PATH HOME="$1/home" XDG_CACHE_HOME="$1/cache"
    XDG_CONFIG_HOME="$1/config")
}

# ardour_lua_measure: Lua that defines
#   new_tracks(n)                n stereo audio tracks that hear system:capture_1 and _2 (only),
#                                monitoring their input, their outputs connected to the master bus
#   run_for(samples)             returns once the engine has processed that many more samples
#   measure(label, tracks)       lets settings and ramps settle for one second of samples, then
#                                prints "peak LABEL LEFT RIGHT signal SIGNAL WIRING": the master
#                                bus's peaks over the next 1.5 seconds of samples, the smallest of
#                                the tracks' own peaks over them (dBFS, -inf for silence), and
#                                "wired" while the tracks' connections are still new_tracks' own
# at the session's rate `rate`.
ardour_lua_measure() {
  cat <<'LUA'
local function new_tracks(n)
  -- No input auto-connection (the 8th argument): the tracks are wired here, once.
  local made = Session:new_audio_track(2, 2, nil, n, "t", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, false, true)
  local master = Session:master_out():input()
  local tracks = {}
  for t in made:iter() do
    t:input():disconnect_all(nil)
    for c = 0, 1 do
      t:input():audio(c):connect("system:capture_" .. (c + 1))
      -- The same connection the output auto-connection makes, whenever it comes.
      t:output():audio(c):connect(master:audio(c):name())
    end
    t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
    tracks[#tracks + 1] = t
  end
  return tracks
end
local function wired(tracks)
  local master = Session:master_out():input()
  for _, t in ipairs(tracks) do
    for c = 0, 1 do
      for n = 1, 64 do
        if t:input():audio(c):connected_to("system:capture_" .. n) ~= (n == c + 1) then return false end
      end
      if not t:output():audio(c):connected_to(master:audio(c):name()) then return false end
    end
  end
  return true
end
local function run_for(samples)
  local target = AudioEngine:processed_samples() + samples
  while AudioEngine:processed_samples() < target do ARDOUR.LuaAPI.usleep(5000) end
end
local function measure(label, tracks)
  run_for(rate)
  local master = Session:master_out():peak_meter()
  master:reset_max()
  for _, t in ipairs(tracks) do t:peak_meter():reset_max() end
  run_for(rate * 3 // 2)
  local wiring = wired(tracks) and "wired" or "rewired"
  local signal = math.huge
  for _, t in ipairs(tracks) do
    for c = 0, 1 do signal = math.min(signal, t:peak_meter():meter_level(c, ARDOUR.MeterType.MeterMaxPeak)) end
  end
  print("peak", label, master:meter_level(0, ARDOUR.MeterType.MeterMaxPeak),
    master:meter_level(1, ARDOUR.MeterType.MeterMaxPeak), "signal", signal, wiring)
end
LUA
}

# ardour_expect OUTPUT LABEL silent|heard: checks the measurement LABEL in OUTPUT; a failure is
# printed and counted in ardour_failures.
ardour_failures=0
ardour_expect() {
  local line
  line=$(grep -E "^peak\s+$2\s" <<<"$1" || true)
  if [ -z "$line" ]; then
    echo "FAIL: no measurement '$2'"
    ardour_failures=$((ardour_failures + 1))
    return
  fi
  local signal silent=no
  if ! grep -qE "\swired$" <<<"$line"; then
    echo "FAIL: $2: the tracks' connections changed under the test"
    ardour_failures=$((ardour_failures + 1))
    return
  fi
  signal=$(sed -E 's/.*\ssignal\s+(\S+)\s+\S+$/\1/' <<<"$line")
  if [ "$signal" = -inf ] || [ "$signal" = "$line" ]; then
    echo "FAIL: $2: no signal reached the plug-ins' tracks"
    ardour_failures=$((ardour_failures + 1))
    return
  fi
  grep -qE "\s-inf\s+-inf\s+signal\s" <<<"$line" && silent=yes
  if [ "$3" = silent ] && [ $silent = no ]; then
    echo "FAIL: $2: the master bus is not silent"
    ardour_failures=$((ardour_failures + 1))
  fi
  if [ "$3" = heard ] && [ $silent = yes ]; then
    echo "FAIL: $2: a difference was not heard"
    ardour_failures=$((ardour_failures + 1))
  fi
}
