#!/usr/bin/env bash
# The arm64 build renders the same bits as this machine's x86-64 build: each row of the table runs
# one input through both render tools and plug-ins (the arm64 pair under qemu-user, inside the root
# that holds the arm64 libraries) and compares the output files byte for byte.
# Needs root for chroot. Usage: loaded_arm64_render_match.sh X86_BUILD ROOT ARM64_BUILD
#   X86_BUILD: this machine's build folder (pektchorus-render, PektChorus.so, pektchorus-testsignal)
#   ARM64_BUILD: the arm64 build folder as a path inside ROOT
set -euo pipefail
x86=$1 root=$2 arm64=$3
scratch=$(mktemp -d "$root/tmp/render-match.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
inside=/tmp/$(basename "$scratch")

# rate  input  block  options
cases="44100   stereo 512   --program 0
48000   stereo 64    --set Voices=1 --set StereoVoices=1 --set Mix=0.7
44100   mono   77    --set StereoVoices=0 --set Voices=1
96000   stereo 4096  --set Depth=1 --set Rate1=1 --set Rate2=0 --set Spread=0.25
22050   mono   1     --set Rate1=0 --set Rate2=1 --set Depth=0.1 --set StereoVoices=1
8000    stereo 333   --set Delay=1 --set Mix=1 --tail 0.5
192000  stereo 65536 --set Voices=0 --set StereoVoices=0 --set Delay=0 --tail 0.2
44100   stereo 1500  --set Bypass=1
44100   stereo 256   --set Mix=0.25 --set Spread=1 -b 24"

status=0
row=0
while read -r rate input block options; do
  row=$((row + 1))
  name="$row-$rate-$input-$block"
  "$x86/pektchorus-testsignal" --seconds 0.6 --rate "$rate" "$scratch/$name-in.wav" >/dev/null
  if [ "$input" = mono ]; then
    sox -V1 "$scratch/$name-in.wav" -c 1 "$scratch/$name-mono.wav" remix 1
    mv "$scratch/$name-mono.wav" "$scratch/$name-in.wav"
  fi
  # shellcheck disable=SC2086  # the options are words
  "$x86/pektchorus-render" -q --plugin "$x86/PektChorus.so" --block "$block" $options \
    "$scratch/$name-in.wav" "$scratch/$name-x86_64.wav"
  chroot "$root" env -i PATH=/usr/bin:/bin qemu-aarch64-static "$arm64/pektchorus-render" -q \
    --plugin "$arm64/PektChorus.so" --block "$block" $options \
    "$inside/$name-in.wav" "$inside/$name-arm64.wav"
  if cmp -s "$scratch/$name-x86_64.wav" "$scratch/$name-arm64.wav"; then
    echo "ok: $rate Hz, $input, blocks of $block, $options"
  else
    echo "FAIL: $rate Hz, $input, blocks of $block, $options: the arm64 render differs"
    cmp "$scratch/$name-x86_64.wav" "$scratch/$name-arm64.wav" | head -n1 || true
    status=1
  fi
done <<<"$cases"
exit $status
