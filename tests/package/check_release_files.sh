#!/usr/bin/env bash
# Checks the files scripts/package wrote: the checksums, what the Debian packages hold and
# declare (lintian reports no error), and that the archives hold the plug-ins they should (the
# Linux ones also the render tool, which finds the plug-in beside it). The arm64 files hold what
# the x86-64 files hold, built for arm64.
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
deb_arm64=$dist/pektchorus_${version}_arm64.deb
tarball_arm64=$dist/PektChorus-$version-linux-aarch64.tar.gz
zipfile=$dist/PektChorus-$version-windows-x64.zip
same_list "files in dist/" "$(printf '%s\n' "$(basename "$tarball_arm64")" "$(basename "$tarball")" \
  "$(basename "$zipfile")" SHA256SUMS "$(basename "$deb")" "$(basename "$deb_arm64")")" \
  "$(ls "$dist" | LC_ALL=C sort)"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
[ "$(wc -l <"$dist/SHA256SUMS")" -eq 5 ] || fail "SHA256SUMS should list the five release files"

package_files() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | LC_ALL=C sort; }
archive_files() { tar -tzf "$1" | LC_ALL=C sort; }
# Every ELF file under a folder is built for MACHINE (as readelf names it).
same_machine() {  # folder machine
  local file machine
  while IFS= read -r file; do
    cmp -s -n 4 "$file" <(printf '\177ELF') || continue
    machine=$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')
    [ "$machine" = "$2" ] || fail "${file#"$work"/} is built for $machine, not $2"
  done < <(find "$1" -type f)
}

# One Debian package: its files, fields and lintian; unpacked into $work/deb-ARCH.
check_deb() {  # deb architecture machine expected-files
  local deb=$1 arch=$2 depends library
  echo "== $(basename "$deb")"
  same_list "files in the $arch package" "$4" "$(package_files "$deb")"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = pektchorus ] || fail "Package is $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version is $(field Version), CMake says $version"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture), not $arch"
  depends=$(field Depends)
  echo "Depends: $depends"
  local description format
  description=$(field Description)
  for format in "VST 2" "VST 3" LV2 CLAP; do
    grep -q "$format" <<<"$description" || fail "the package's description does not name $format"
  done
  # Computed from the binaries: the C library, X11 for the editor, libsndfile and libpng for the tool.
  for library in libc6 libx11-6 libsndfile1 libpng16-16; do
    grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library"
  done
  dpkg-deb -x "$deb" "$work/deb-$arch"
  same_machine "$work/deb-$arch" "$3"
  echo "== lintian"
  lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"
}

# One Linux archive: its files, each the same as the package's.
check_linux_archive() {  # tarball architecture expected-files
  local tarball=$1 arch=$2
  local tar=$work/tar-$arch deb=$work/deb-$arch
  echo "== $(basename "$tarball")"
  same_list "files in the $arch linux archive" "$3" "$(archive_files "$tarball")"
  mkdir -p "$tar"
  tar -xzf "$tarball" -C "$tar"
  cmp "$tar/PektChorus/PektChorus.so" "$deb/usr/lib/vst/PektChorus.so" ||
    fail "the archive's plug-in is not the package's"
  cmp "$tar/PektChorus/PektChorus.clap" "$deb/usr/lib/clap/PektChorus.clap" ||
    fail "the archive's CLAP plug-in is not the package's"
  diff -r "$tar/PektChorus/PektChorus.lv2" "$deb/usr/lib/lv2/PektChorus.lv2" ||
    fail "the archive's LV2 bundle is not the package's"
  diff -r "$tar/PektChorus/PektChorus.vst3" "$deb/usr/lib/vst3/PektChorus.vst3" ||
    fail "the archive's VST 3 bundle is not the package's"
  # The DSP binary of the LV2 bundle draws its editor nowhere: it must not need the X11 library.
  if objdump -p "$deb/usr/lib/lv2/PektChorus.lv2/PektChorus.so" | grep -q 'NEEDED.*libX11'; then
    fail "the LV2 DSP binary needs libX11"
  fi
  cmp "$tar/PektChorus/copyright" "$deb/usr/share/doc/pektchorus/copyright" ||
    fail "the archive's copyright is not the package's"
  cmp "$tar/PektChorus/pektchorus-render" "$deb/usr/bin/pektchorus-render" ||
    fail "the archive's render tool is not the package's"
  cmp "$tar/PektChorus/pektchorus-render.1" <(gzip -dc "$deb/usr/share/man/man1/pektchorus-render.1.gz") ||
    fail "the archive's manual page is not the package's"
  # Unpacked anywhere, the tool runs the plug-in beside it (where this machine runs it).
  if [ "$arch" = amd64 ]; then
    local first
    first=$(cd "$work" && env -u VST_PATH -u LXVST_PATH HOME="$work" "$tar/PektChorus/pektchorus-render" --info | head -n1)
    [ "$first" = "plug-in     $tar/PektChorus/PektChorus.so" ] ||
      fail "the archive's render tool, run where it was unpacked, says: $first"
  fi
}

check_deb "$deb" amd64 "Advanced Micro Devices X86-64" "./usr/bin/pektchorus-render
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
./usr/share/man/man1/pektchorus-render.1.gz"
check_linux_archive "$tarball" amd64 "PektChorus/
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
PektChorus/copyright
PektChorus/pektchorus-render
PektChorus/pektchorus-render.1"
# arm64: the same files as x86-64, whatever formats that holds (a bundle's folder named for the
# machine, such as Contents/x86_64-linux, named for arm64's).
for_arm64() { sed 's,/x86_64-linux/,/aarch64-linux/,' | LC_ALL=C sort; }
check_deb "$deb_arm64" arm64 AArch64 "$(package_files "$deb" | for_arm64)"
check_linux_archive "$tarball_arm64" arm64 "$(archive_files "$tarball" | for_arm64)"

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
