#!/usr/bin/env bash
# The editor's picture committed for the README is exactly what the render tool draws of the
# plug-in beside it, byte for byte. After changing the editor, write it again:
#   build/pektchorus-render --editor-png docs/editor.png
# Usage: tool_render_docs_picture_test.sh RENDER_TOOL COMMITTED_PNG
set -euo pipefail
tool=$1 committed=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" --editor-png "$work/editor.png"
if ! cmp -s "$work/editor.png" "$committed"; then
  echo "FAIL: $committed differs from what the build draws (write it again:" \
    "build/pektchorus-render --editor-png docs/editor.png)"
  exit 1
fi
echo "the README's editor picture is what the build draws"
