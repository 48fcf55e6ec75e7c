#!/usr/bin/env bash
# The plug-in exports exactly its two entry points and nothing else.
set -euo pipefail
symbols=$(nm -D --defined-only "$1" | awk '{print $NF}' | sort | tr '\n' ' ')
if [ "$symbols" != "VSTPluginMain main " ]; then
  echo "unexpected exported symbols: $symbols" >&2
  exit 1
fi
echo "exports: $symbols"
