#!/usr/bin/env bash
# Checks the files scripts/package wrote: the checksums, what the Debian package holds and
# declares (lintian reports no error), and that both archives hold the plug-in they should.
# Usage: check_release_files.sh DIST VERSION WINDOWS_DLL   (the Windows .clap and VST 3 bundle are
# beside the DLL)
set -euo pipefail
dist=$1 version=$2 dll=$3
windows_clap=$(dirname "$dll")/PektChorus.clap
windows_vst3=$(dirname "$dll")/PektChorus.vst3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
same_list() {  # what, expected, actual
  [ "$2" = "$3" ] || { fail "$1 differ:"; diff <(echo "$2") <(echo "$3") || true; }
}

deb=$dist/pektchorus_${version}_amd64.deb
tarball=$dist/PektChorus-$version-linux-x86_64.tar.gz
zipfile=$dist/PektChorus-$version-windows-x64.zip
same_list "files in dist/" "$(printf '%s\n' "$(basename "$tarball")" "$(basename "$zipfile")" \
  SHA256SUMS "$(basename "$deb")")" "$(ls "$dist" | LC_ALL=C sort)"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
[ "$(wc -l <"$dist/SHA256SUMS")" -eq 3 ] || fail "SHA256SUMS should list the three release files"

echo "== $(basename "$deb")"
same_list "files in the package" "./usr/bin/pektchorus-render
./usr/lib/clap/PektChorus.clap
./usr/lib/lv2/PektChorus.lv2/PektChorus.so
./usr/lib/lv2/PektChorus.lv2/PektChorus.ttl
./usr/lib/lv2/PektChorus.lv2/PektChorus_ui.so
./usr/lib/lv2/PektChorus.lv2/manifest.ttl
./usr/lib/vst/PektChorus.so
./usr/lib/vst3/PektChorus.vst3/Contents/Resources/moduleinfo.json
./usr/lib/vst3/PektChorus.vst3/Contents/x86_64-linux/PektChorus.so
./usr/share/doc/pektchorus/LiberationSans-LICENSE.txt
./usr/share/doc/pektchorus/README.md
./usr/share/doc/pektchorus/changelog.gz
./usr/share/doc/pektchorus/copyright
./usr/share/man/man1/pektchorus-render.1.gz" \
  "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pektchorus ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), CMake says $version"
depends=$(field Depends)
echo "Depends: $depends"
# Computed from the binaries: the C library, X11 for the editor, libsndfile and libpng for the tool.
for library in libc6 libx11-6 libsndfile1 libpng16-16; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library"
done
dpkg-deb -x "$deb" "$work/deb"
echo "== lintian"
lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"

echo "== $(basename "$tarball")"
same_list "files in the linux archive" "PektChorus/
PektChorus/LiberationSans-LICENSE.txt
PektChorus/PektChorus.clap
PektChorus/PektChorus.lv2/
PektChorus/PektChorus.lv2/PektChorus.so
PektChorus/PektChorus.lv2/PektChorus.ttl
PektChorus/PektChorus.lv2/PektChorus_ui.so
PektChorus/PektChorus.lv2/manifest.ttl
PektChorus/PektChorus.so
PektChorus/PektChorus.vst3/
PektChorus/PektChorus.vst3/Contents/
PektChorus/PektChorus.vst3/Contents/Resources/
PektChorus/PektChorus.vst3/Contents/Resources/moduleinfo.json
PektChorus/PektChorus.vst3/Contents/x86_64-linux/
PektChorus/PektChorus.vst3/Contents/x86_64-linux/PektChorus.so
PektChorus/README.md
PektChorus/copyright" "$(tar -tzf "$tarball" | LC_ALL=C sort)"
mkdir -p "$work/tar"
tar -xzf "$tarball" -C "$work/tar"
cmp "$work/tar/PektChorus/PektChorus.so" "$work/deb/usr/lib/vst/PektChorus.so" ||
  fail "the archive's plug-in is not the package's"
cmp "$work/tar/PektChorus/PektChorus.clap" "$work/deb/usr/lib/clap/PektChorus.clap" ||
  fail "the archive's CLAP plug-in is not the package's"
diff -r "$work/tar/PektChorus/PektChorus.lv2" "$work/deb/usr/lib/lv2/PektChorus.lv2" ||
  fail "the archive's LV2 bundle is not the package's"
diff -r "$work/tar/PektChorus/PektChorus.vst3" "$work/deb/usr/lib/vst3/PektChorus.vst3" ||
  fail "the archive's VST 3 bundle is not the package's"
# The DSP binary of the LV2 bundle draws its editor nowhere: it must not need the X11 library.
if objdump -p "$work/deb/usr/lib/lv2/PektChorus.lv2/PektChorus.so" | grep -q 'NEEDED.*libX11'; then
  fail "the LV2 DSP binary needs libX11"
fi
cmp "$work/tar/PektChorus/copyright" "$work/deb/usr/share/doc/pektchorus/copyright" ||
  fail "the archive's copyright is not the package's"

echo "== $(basename "$zipfile")"
same_list "files in the windows archive" "PektChorus/
PektChorus/LiberationSans-LICENSE.txt
PektChorus/PektChorus.clap
PektChorus/PektChorus.dll
PektChorus/PektChorus.vst3/
PektChorus/PektChorus.vst3/Contents/
PektChorus/PektChorus.vst3/Contents/Resources/
PektChorus/PektChorus.vst3/Contents/Resources/moduleinfo.json
PektChorus/PektChorus.vst3/Contents/x86_64-win/
PektChorus/PektChorus.vst3/Contents/x86_64-win/PektChorus.vst3
PektChorus/README.md
PektChorus/copyright" "$(unzip -Z1 "$zipfile" | LC_ALL=C sort)"
unzip -q "$zipfile" -d "$work/zip"
cmp "$work/zip/PektChorus/PektChorus.dll" "$dll" || fail "the archive's DLL is not $dll"
cmp "$work/zip/PektChorus/PektChorus.clap" "$windows_clap" || fail "the archive's .clap is not $windows_clap"
diff -r "$work/zip/PektChorus/PektChorus.vst3" "$windows_vst3" || fail "the archive's VST 3 bundle is not $windows_vst3"
[ $status -eq 0 ] && echo "release files: ok"
exit $status
