#!/usr/bin/env bash
# The LV2 bundle's binaries export only their descriptor function, and the DSP binary, which
# hosts load without a display (lv2apply, a server, a pedalboard), needs no X11 library.
# Usage: check_lv2_binaries.sh DSP_BINARY UI_BINARY
set -euo pipefail
dsp=$1 ui=$2
status=0
exports() { nm -D --defined-only "$1" | awk '{print $NF}' | sort | tr '\n' ' '; }
[ "$(exports "$dsp")" = "lv2_descriptor " ] || { echo "DSP binary exports: $(exports "$dsp")"; status=1; }
[ "$(exports "$ui")" = "lv2ui_descriptor " ] || { echo "UI binary exports: $(exports "$ui")"; status=1; }
needed() { objdump -p "$1" | awk '$1 == "NEEDED" { print $2 }' | tr '\n' ' '; }
echo "DSP binary needs: $(needed "$dsp")"
echo "UI binary needs: $(needed "$ui")"
if needed "$dsp" | grep -qi x11; then echo "the DSP binary needs X11"; status=1; fi
needed "$ui" | grep -q 'libX11' || { echo "the UI binary should draw through libX11"; status=1; }
exit $status
