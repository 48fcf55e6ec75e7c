#!/usr/bin/env bash
# lilv's lv2apply, the simplest LV2 host there is, renders a file through the built bundle (found
# from a private LV2_PATH) with the same samples as the render tool through the VST 2 plug-in,
# with the same settings given as port values. Skipped (77) without lv2apply (lilv-utils).
# Usage: loaded_lv2_lv2apply.sh BUNDLE RENDER_TOOL VST2_PLUGIN
set -euo pipefail
bundle=$1 tool=$2 plugin=$3
command -v lv2apply >/dev/null || { echo "skipped: lv2apply missing (scripts/setup host)"; exit 77; }
. "$(dirname "$0")/sanitizer_build.sh"
skip_for_sanitizer_build "$bundle/PektChorus.so" lv2apply
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lv2"
ln -s "$bundle" "$work/lv2/PektChorus.lv2"
"$(dirname "$tool")/pektchorus-testsignal" --seconds 1 --rate 48000 "$work/in.wav"

# Each case: the VST 2 settings, then the same as LV2 port values (units, voice count, enabled).
cases=(
  "--set Mix=0.7 --set Voices=0 --set StereoVoices=1|-c mix 70 -c voices 2 -c stereo_voices 1"
  "--set Delay=0.9 --set Rate1=0.3 --set Depth=0.25|-c delay 42 -c rate1 3.1750002 -c depth 7"
  "--set Bypass=1|-c enabled 0"
)
status=0
for case in "${cases[@]}"; do
  vst=${case%%|*} lv2=${case#*|}
  # shellcheck disable=SC2086
  "$tool" -q --plugin "$plugin" $vst "$work/in.wav" "$work/vst.wav"
  # shellcheck disable=SC2086
  LV2_PATH="$work/lv2" lv2apply $lv2 -i "$work/in.wav" -o "$work/lv2.wav" 2>/dev/null urn:brannel-audio:pektchorus
  # The samples only: the two programs write different WAV headers.
  for file in vst lv2; do sox "$work/$file.wav" -t f32 "$work/$file.raw" 2>/dev/null; done
  if cmp -s "$work/vst.raw" "$work/lv2.raw"; then
    echo "same samples: $lv2"
  else
    echo "FAIL: lv2apply $lv2 differs from pektchorus-render $vst"
    status=1
  fi
done
exit $status
