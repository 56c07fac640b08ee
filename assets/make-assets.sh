#!/usr/bin/env bash
# Renders every picture in assets/ from its source. The PNGs are committed, so
# this only needs to run again when a source changes.
#
# Sources: the Tango icon theme (Debian package tango-icon-theme), the npm
# package flag-icons 7.6.0, and our own drawings in assets/src/.
# Tools: rsvg-convert (librsvg2-bin) and, for the flag frames, ImageMagick 6.
#
# Usage: assets/make-assets.sh [path/to/flag-icons]
#   Without an argument the flag-icons package is fetched with `npm pack`
#   into a temporary folder.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$here/src"
tango=/usr/share/icons/Tango
# A stand-in may shadow the bare `convert` on some machines.
magick=/usr/bin/convert
flagicons_version=7.6.0

for tool in rsvg-convert "$magick"; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (apt-get install librsvg2-bin imagemagick)" >&2; exit 1; }
done
[ -d "$tango/scalable" ] || { echo "missing $tango (apt-get install tango-icon-theme)" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

if [ $# -ge 1 ]; then
  flagicons="$1"
else
  (cd "$tmp" && npm pack --silent "flag-icons@$flagicons_version" >/dev/null && tar xzf "flag-icons-$flagicons_version.tgz")
  flagicons="$tmp/package"
fi
[ -f "$flagicons/flags/4x3/gb.svg" ] || { echo "no flag-icons at $flagicons" >&2; exit 1; }

# ImageMagick writes time stamps into PNGs; leave them out so a re-run that
# changes nothing leaves the files unchanged.
png_opts=(-define png:exclude-chunks=date,time)

mkdir -p "$here/icons" "$here/flags" "$here/faces" "$here/about" "$here/picture"

svg() { # svg SOURCE SIZE OUTPUT
  rsvg-convert -w "$2" -h "$2" "$1" -o "$3"
}

# Menu icons, 16 px and 32 px for a device pixel ratio of 2 (QIcon picks the
# @2x file by name). Tango's 16 px pictures are hand-tuned; its 32 px ones too.
tango_icon() { # tango_icon CONTEXT/NAME OUTPUT-NAME
  cp -L "$tango/16x16/$1.png" "$here/icons/$2.png"
  cp -L "$tango/32x32/$1.png" "$here/icons/$2@2x.png"
}
tango_icon actions/system-log-out exit
tango_icon apps/help-browser help
tango_icon apps/internet-mail feedback
tango_icon apps/internet-mail envelope
own_icon() { # own_icon SVG-NAME OUTPUT-NAME
  svg "$src/$1.svg" 16 "$here/icons/$2.png"
  svg "$src/$1.svg" 32 "$here/icons/$2@2x.png"
}
own_icon flag flag
own_icon info about
own_icon close close

# Feedback faces, 32 px. Only the hand-tuned PNGs: the scalable drawings
# render in a paler yellow, and the two sizes would not match.
cp -L "$tango/32x32/emotes/face-smile.png" "$here/faces/smile.png"
cp -L "$tango/32x32/emotes/face-sad.png" "$here/faces/frown.png"

# About window: the drop-down arrow and the maker's logo.
svg "$src/arrow.svg" 128 "$here/about/arrow.png"
rsvg-convert -w 688 -h 210 "$src/logo.svg" -o "$here/about/logo.png"

# The picture a first start shows (installed beside the program as
# picture.png), at the board's size.
rsvg-convert -w 600 -h 600 "$src/landscape.svg" -o "$here/picture/landscape.png"

# Application icon in the hicolor sizes; the small sizes have their own
# drawing with fewer, larger tiles.
for s in 16 22 24; do svg "$src/appicon-small.svg" "$s" "$here/icons/appicon-$s.png"; done
for s in 32 48 64 128 256; do svg "$src/appicon.svg" "$s" "$here/icons/appicon-$s.png"; done

# Language flags: 48x36 centred in 48x48, with a faint frame so white fields
# stay visible on a light list. "flag" (English) is the 16 px UK flag.
flag48() { # flag48 SVG OUTPUT
  rsvg-convert -w 48 -h 36 --page-width 48 --page-height 48 --top 6 "$1" -o "$tmp/flag.png"
  "$magick" "$tmp/flag.png" -fill none -stroke 'rgba(0,0,0,0.35)' -strokewidth 1 \
    -draw 'rectangle 0.5,6.5 47.5,41.5' "${png_opts[@]}" "$here/flags/$2.png"
}
flag48 "$src/neutral-flag.svg" xx
for c in de fr tr al sa bg cn tw cz nl fi gr il hu it jp kr ir pl br pt ru si es se ua us; do
  flag48 "$flagicons/flags/4x3/$c.svg" "$c"
done
rsvg-convert -w 16 -h 12 --page-width 16 --page-height 16 --top 2 "$flagicons/flags/4x3/gb.svg" -o "$here/flags/flag.png"

echo "assets rendered into $here"
