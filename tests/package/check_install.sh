#!/usr/bin/env bash
# Installs the Debian package into a copy of a Debian 11 root where the project was never built,
# runs the installed render tool from another folder (it must find /usr/lib/vst/PektChorus.so by
# itself), checks that the released plug-in renders the same bits as this machine's build, then
# removes the package and checks that nothing of it is left, also where another package owns the
# plug-in folders. Needs root for chroot.
# Usage: check_install.sh DEB CLEAN_ROOT SCRATCH RENDER_TOOL PLUGIN [EMULATOR]
#   RENDER_TOOL and PLUGIN: this machine's build, which renders the reference.
#   EMULATOR: runs the installed tool when the package is for another machine (qemu-aarch64-static,
#   installed in CLEAN_ROOT beside that machine's libraries).
set -euo pipefail
deb=$1 clean=$2 scratch=$3 tool=$4 plugin=$5 emulator=${6:-}
render=pektchorus-render
[ -z "$emulator" ] || render="$emulator /usr/bin/pektchorus-render"
root=$scratch/root
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
cp -a "$clean" "$root"
status=0
fail() { echo "FAIL: $*"; status=1; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
# Every path of the root but dpkg's own records and logs.
tree() {
  (cd "$root" && find . -xdev \( -path ./var/lib/dpkg -o -path ./var/log -o -path ./tmp \) -prune \
    -o -print | LC_ALL=C sort)
}

tree >"$scratch/before"
cp "$deb" "$root/tmp/pektchorus.deb"
in_root dpkg -i /tmp/pektchorus.deb >"$scratch/dpkg-install.log" 2>&1 ||
  { cat "$scratch/dpkg-install.log"; fail "dpkg -i failed"; exit 1; }
echo "installed: $(in_root dpkg-query -W -f '${Package} ${Version} ${Status}' pektchorus)"

# Run from another folder, nothing in the environment pointing at the plug-in.
info=$(in_root sh -c "cd /tmp && $render --info")
first=$(head -n1 <<<"$info")
echo "pektchorus-render --info: $first"
[ "$first" = "plug-in     /usr/lib/vst/PektChorus.so" ] || fail "--info from /tmp says: $first"
grep -q '^vendor      "Brannel Audio", version 1000$' <<<"$info" || fail "--info lacks the vendor line"

# The released plug-in, run by the released tool inside the old root, renders what this
# machine's build renders.
settings=(--set Voices=1 --set StereoVoices=1 --set Mix=0.7)
"$(dirname "$tool")/pektchorus-testsignal" --seconds 2 "$root/tmp/in.wav"
"$tool" --plugin "$plugin" "${settings[@]}" "$root/tmp/in.wav" "$scratch/reference.wav"
in_root sh -c "cd /tmp && $render ${settings[*]} in.wav out.wav"
cmp "$scratch/reference.wav" "$root/tmp/out.wav" && echo "render inside the old root: same bits" ||
  fail "the released plug-in renders other bits than this machine's build"
[ -f "$root/usr/share/man/man1/pektchorus-render.1.gz" ] || fail "no manual page installed"
[ -f "$root/usr/lib/clap/PektChorus.clap" ] || fail "no CLAP plug-in in /usr/lib/clap"
# The bundle's module sits in the folder of the package's machine.
case $(dpkg-deb -f "$deb" Architecture) in
  arm64) machine=aarch64 ;;
  *) machine=x86_64 ;;
esac
[ -f "$root/usr/lib/vst3/PektChorus.vst3/Contents/$machine-linux/PektChorus.so" ] ||
  fail "no VST 3 bundle in /usr/lib/vst3 (Contents/$machine-linux)"

in_root dpkg -r pektchorus >"$scratch/dpkg-remove.log" 2>&1 ||
  { cat "$scratch/dpkg-remove.log"; fail "dpkg -r failed"; }
left=$(in_root dpkg-query -W -f '${Status}' pektchorus 2>/dev/null || true)
case $left in
  "" | *not-installed) ;;
  *) fail "after dpkg -r the package is still known: $left" ;;
esac
tree >"$scratch/after"
if diff "$scratch/before" "$scratch/after" >"$scratch/tree.diff"; then
  echo "dpkg -r pektchorus: nothing left behind"
else
  fail "dpkg -r left the root changed:"
  cat "$scratch/tree.diff"
fi

# Where another package owns the plug-in folders (another plug-in package in /usr/lib/vst,
# /usr/lib/lv2 and /usr/lib/clap), removing ours leaves the folders and the other's files, and
# nothing of ours.
neighbour=$scratch/neighbour
mkdir -p "$neighbour/DEBIAN" "$neighbour/usr/lib/vst" "$neighbour/usr/lib/lv2/Neighbour.lv2" \
  "$neighbour/usr/lib/clap"
touch "$neighbour/usr/lib/vst/Neighbour.so" "$neighbour/usr/lib/lv2/Neighbour.lv2/manifest.ttl" \
  "$neighbour/usr/lib/clap/Neighbour.clap"
printf '%s\n' "Package: pektchorus-test-neighbour" "Version: 1" "Architecture: all" \
  "Maintainer: PektChorus tests <tests@example.invalid>" "Description: plug-in folders of another package" \
  >"$neighbour/DEBIAN/control"
dpkg-deb --root-owner-group --build "$neighbour" "$root/tmp/neighbour.deb" >/dev/null
in_root dpkg -i /tmp/neighbour.deb >"$scratch/dpkg-neighbour.log" 2>&1 ||
  { cat "$scratch/dpkg-neighbour.log"; fail "dpkg -i of the neighbour package failed"; exit 1; }
tree >"$scratch/before-neighbour"
in_root dpkg -i /tmp/pektchorus.deb >"$scratch/dpkg-install.log" 2>&1 ||
  { cat "$scratch/dpkg-install.log"; fail "dpkg -i beside the neighbour package failed"; exit 1; }
in_root dpkg -L pektchorus >"$scratch/files"
grep -qx /usr/lib/vst "$scratch/files" || fail "the package does not list /usr/lib/vst"
in_root dpkg -r pektchorus >"$scratch/dpkg-remove.log" 2>&1 ||
  { cat "$scratch/dpkg-remove.log"; fail "dpkg -r beside the neighbour package failed"; }
leftovers=$(dirname "$0")/package_leftovers.sh
if left=$("$leftovers" "$root" "$scratch/files"); then
  echo "dpkg -r pektchorus beside another plug-in package: nothing of ours left, its folders kept"
else
  fail "dpkg -r beside another plug-in package left: $left"
fi
tree >"$scratch/after-neighbour"
diff "$scratch/before-neighbour" "$scratch/after-neighbour" ||
  fail "dpkg -r beside another plug-in package changed the root"
# The same check sees a file of ours that is left behind.
touch "$root/usr/lib/vst/PektChorus.so"
left=$("$leftovers" "$root" "$scratch/files") && fail "a leftover PektChorus.so went unnoticed"
[ "$left" = /usr/lib/vst/PektChorus.so ] || fail "a leftover PektChorus.so was reported as: $left"
exit $status
