#!/usr/bin/env bash
# The installed tree and the Debian package of a build, made in a temporary folder.
#   test_install.sh BUILD_DIR INSTALL_PREFIX APP_ID
# Installs BUILD_DIR with DESTDIR, checks every file and its place, validates the desktop entry and
# the AppStream metainfo with the desktop's own tools where they are installed, then makes the
# .deb with cpack and checks what it holds and the run-time libraries it declares.
set -euo pipefail

build=$1
prefix=$2
id=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Every file that an install puts, relative to the prefix.
expected=(
  bin/tambrel
  "share/applications/$id.desktop"
  "share/icons/hicolor/scalable/apps/$id.svg"
  "share/metainfo/$id.metainfo.xml"
)

echo "== cmake --install into a temporary DESTDIR"
DESTDIR="$work/root" cmake --install "$build" >"$work/install.log"
tree="$work/root$prefix"
actual=$(cd "$tree" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ "$actual" == "$wanted" ]] || fail "installed files differ: got
$actual"
[[ -x "$tree/bin/tambrel" ]] || fail "bin/tambrel is not executable"

desktop="$tree/share/applications/$id.desktop"
metainfo="$tree/share/metainfo/$id.metainfo.xml"
icon="$tree/share/icons/hicolor/scalable/apps/$id.svg"

echo "== the desktop entry, the metainfo and the icon name one another"
grep -qx 'Exec=tambrel' "$desktop" || fail "desktop entry does not run tambrel"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry does not name the icon $id"
grep -qx 'Categories=AudioVideo;Audio;Midi;' "$desktop" || fail "desktop entry categories"
grep -q '^GenericName=.' "$desktop" || fail "desktop entry has no GenericName"
grep -q '^Keywords=.' "$desktop" || fail "desktop entry has no Keywords"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo does not launch $id.desktop"
grep -q '<svg ' "$icon" && grep -q '</svg>' "$icon" || fail "icon is not an SVG image"

echo "== validators"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate is not installed (desktop-file-utils): not checked"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate"
else
  echo "appstreamcli is not installed (appstream): not checked"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$icon" || fail "icon is not well-formed XML"
fi

echo "== cpack -G DEB"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack -G DEB"
else
  debs=("$work"/pkg/*.deb)
  deb=${debs[0]}
  echo "made $(basename "$deb")"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for library in libqt6widgets6 librtmidi; do
    grep -q "$library" <<<"$depends" || fail "the package does not depend on $library"
  done
  contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
  for file in "${expected[@]}"; do
    grep -qx "\.$prefix/$file" <<<"$contents" || fail "the package lacks $prefix/$file"
  done
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "installed tree and package: all checks passed"
