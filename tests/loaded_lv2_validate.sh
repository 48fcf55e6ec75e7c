#!/usr/bin/env bash
# The generated description passes lv2_validate against the LV2 specifications installed with
# lv2-dev (every class, property and range it uses). Skipped (77) without sord_validate (sordi).
# Usage: loaded_lv2_validate.sh BUNDLE
set -euo pipefail
command -v lv2_validate >/dev/null && command -v sord_validate >/dev/null ||
  { echo "skipped: lv2_validate or sord_validate missing (scripts/setup host)"; exit 77; }
output=$(lv2_validate "$1"/*.ttl 2>&1) || { echo "$output"; exit 1; }
tail -n1 <<<"$output"
grep -q "Found 0 errors" <<<"$output" || { echo "$output"; exit 1; }
