#!/usr/bin/env bash
# The DLL exports only "main" (or the name given) and imports only from DLLs every Windows has.
# Usage: check_dll.sh OBJDUMP DLL [EXPORT]
set -euo pipefail
dump=$("$1" -p "$2")
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\s*\[\s*[0-9]*\]\s*//p' | tr '\n' ' ')
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')
echo "exports: $exports"
echo "imports: $imports"
expected=${3:-main}
[ "$exports" = "$expected " ] || { echo "the DLL must export exactly $expected" >&2; exit 1; }
for dll in $imports; do
  case "$dll" in
    kernel32.dll|user32.dll|gdi32.dll|msvcrt.dll|advapi32.dll) ;;
    *) echo "the DLL needs $dll, which a host's machine may not have" >&2; exit 1 ;;
  esac
done
