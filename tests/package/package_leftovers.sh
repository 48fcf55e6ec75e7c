#!/usr/bin/env bash
# After a package is removed: prints each of its paths that is still there and that no installed
# package owns. A folder another package also ships (/usr/lib/vst of another plug-in package, or
# /usr/bin) stays, as dpkg leaves it; the package's own files and folders must be gone.
# Usage: package_leftovers.sh ROOT PATHS
#   ROOT: the system's root folder (/ for this machine); PATHS: the package's `dpkg -L` list,
#   taken while it was installed. Exit status 0 when nothing is left, 1 otherwise.
set -euo pipefail
root=${1%/} paths=$2
left=0
while IFS= read -r path; do
  case $path in "" | / | /.) continue ;; esac
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  dpkg-query --root="${root:-/}" -S "$path" >/dev/null 2>&1 && continue
  echo "$path"
  left=1
done <"$paths"
exit $left
