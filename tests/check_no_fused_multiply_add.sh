#!/usr/bin/env bash
# The engines' code holds no fused multiply-add (it rounds once where the engines round twice, so
# it would change the output's bits), on every instruction set the library is built for. On x86-64
# the AVX-512 kernel must be in the library, or the check would look at nothing.
# Usage: check_no_fused_multiply_add.sh LIBRARY [OBJDUMP]   (OBJDUMP: one for the library's machine)
set -euo pipefail
objdump=${2:-objdump}
code=$("$objdump" -d --no-show-raw-insn "$1")
if "$objdump" -f "$1" | grep -q 'x86-64' && ! grep -q 'zmm' <<<"$code"; then
  echo "no AVX-512 code found in $1" >&2
  exit 1
fi
# x86: vfmadd231ps and the like; arm64: fmadd, fmsub, fnmadd, fnmsub, and the vector fmla, fmls.
fused=$(grep -E '\bv?f(n)?m(add|sub)[0-9]*(sub|add)?[0-9]*[ps][sd]\b|\bfn?m(add|sub)\b|\bfml[as]\b' <<<"$code" |
  head -5 || true)
if [ -n "$fused" ]; then
  echo "fused multiply-add in $1:" >&2
  echo "$fused" >&2
  exit 1
fi
echo "no fused multiply-add"
