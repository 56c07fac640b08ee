#!/usr/bin/env bash
# Installs the built game into a scratch prefix and checks what a desktop
# needs there: the program with license.txt and the first start's picture.png
# beside it, the link in bin/, a .desktop file whose Exec line starts that
# program, the icon in every hicolor size and the AppStream data.
set -euo pipefail
cmake=$1 build=$2 root=$3 id=$4 progdir=$5 bindir=$6 datadir=$7 license=$8 sizes=$9

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$root"
env -u DESTDIR "$cmake" --install "$build" --prefix "$root" >/dev/null

exe="$root/$progdir/tilvaro"
[ -x "$exe" ] || fail "no program at $exe"
cmp -s "$license" "$root/$progdir/license.txt" || fail "license.txt beside the program differs from LICENSE"
# The network helper the program starts for each request, beside it.
helper="$root/$progdir/tilvaro-network"
[ -x "$helper" ] || fail "no network helper at $helper"
# Only system libraries: no run path that sends the loader to other folders.
for binary in "$exe" "$helper"; do
  if readelf -d "$binary" | grep -qE '\((RPATH|RUNPATH)\)'; then
    fail "$binary has a run path: $(readelf -d "$binary" | grep -E 'R(UN)?PATH')"
  fi
done
[ -L "$root/$bindir/tilvaro" ] || fail "no link $bindir/tilvaro"
[ "$(readlink -f "$root/$bindir/tilvaro")" = "$(readlink -f "$exe")" ] || fail "$bindir/tilvaro does not lead to the program"

desktop="$root/$datadir/applications/$id.desktop"
[ -f "$desktop" ] || fail "no $desktop"
# The prefix holds a blank, so the path must stand in double quotes.
grep -qxF "Exec=\"$exe\" %f" "$desktop" || fail "Exec line does not name $exe and %f: $(grep '^Exec=' "$desktop")"
grep -qxF "MimeType=image/png;image/jpeg;image/gif;image/bmp;" "$desktop" || fail "the entry does not offer the four picture types"
grep -qxF "Icon=$id" "$desktop" || fail "Icon line is not $id"

png_size() { # width x height from the PNG header
  local w h
  w=$(od -An -tu4 --endian=big -j16 -N4 "$1" | tr -d ' ')
  h=$(od -An -tu4 --endian=big -j20 -N4 "$1" | tr -d ' ')
  echo "${w}x${h}"
}
for s in ${sizes//;/ }; do
  icon="$root/$datadir/icons/hicolor/${s}x${s}/apps/$id.png"
  [ -f "$icon" ] || fail "no icon $icon"
  [ "$(png_size "$icon")" = "${s}x${s}" ] || fail "$icon is $(png_size "$icon"), not ${s}x${s}"
done
[ -f "$root/$datadir/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
# The picture a first start shows, beside the program.
[ "$(png_size "$root/$progdir/picture.png")" = "1200x1200" ] || fail "no 1200x1200 picture.png beside the program"
metainfo="$root/$datadir/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream data"
# Both in the languages the game speaks, from its language files.
for code in de pt-BR ar ja; do
  grep -q "<summary xml:lang=\"$code\">" "$metainfo" || fail "the AppStream data has no summary in $code"
done
for code in de pt_BR ar ja; do
  grep -q "^Comment\[$code\]=" "$desktop" || fail "the menu entry has no comment in $code"
done
# The screenshot the AppStream data names, installed at its size.
shot="$root/$datadir/tilvaro/screenshots/$id-game.png"
[ -f "$shot" ] || fail "no screenshot $shot"
size=$(sed -n 's/.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\1x\2/p' "$metainfo")
[ "$(png_size "$shot")" = "$size" ] || fail "the screenshot is $(png_size "$shot"), the AppStream data says $size"
# The game's collection of pictures, sharp on the largest board.
for name in valley balloons patchwork fruitbowl koipond harbour autumnforest snowfield nightsea; do
  [ "$(png_size "$root/$progdir/pictures/$name.png")" = "2048x2048" ] || fail "no 2048x2048 pictures/$name.png beside the program"
done
# The language files where the program looks for them from its own folder.
for language in German Arabic Japanese; do
  [ -f "$root/$datadir/tilvaro/languages/$language.lang.txt" ] || fail "no $language language file"
done
echo "installed layout is complete"
