#!/usr/bin/env bash
# Makes the Debian package from this build folder and checks what dpkg will
# see in it: the control fields, every file under /usr with root's ownership
# and a system's permissions, the command in /usr/games, the pieces a desktop
# and the package tools need, and a stripped program.
#
#   check-deb.sh CMAKE CPACK BUILD SCRATCH SOURCE VERSION APP-ID "ICON-SIZES"
#
# cpack is handed an install made here, so it never builds anything itself:
# the test needs only the program, as the install test does.
set -euo pipefail
cmake=$1 cpack=$2 build=$3 scratch=$4 source=$5 version=$6 id=$7 sizes=$8

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
env DESTDIR="$scratch/stage" "$cmake" --install "$build" --prefix /usr --strip >"$scratch/install.log" 2>&1 ||
  fail "install failed: $(cat "$scratch/install.log")"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" \
  -D CPACK_INSTALL_CMAKE_PROJECTS= -D "CPACK_INSTALLED_DIRECTORIES=$scratch/stage;/" \
  >"$scratch/cpack.log" 2>&1 || fail "cpack failed: $(cat "$scratch/cpack.log")"
debs=("$scratch"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "cpack made no single .deb: ${debs[*]}"; fi
deb=${debs[0]}

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() { [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', not '$2'"; }
expect_field Package tilvaro
expect_field Version "$version"
expect_field Section games
expect_field Priority optional
expect_field Architecture "$(dpkg --print-architecture)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is not 'name <address>': $(field Maintainer)"
[[ $(field Homepage) =~ ^https:// ]] || fail "Homepage is '$(field Homepage)'"
[[ $(field Installed-Size) =~ ^[0-9]+$ ]] || fail "Installed-Size is '$(field Installed-Size)'"
description=$(field Description)
[ "$(wc -l <<<"$description")" -gt 3 ] || fail "the description has no long part: $description"
depends=",$(field Depends | tr -d ' '),"
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 \
  fonts-dejavu-extra fonts-dejavu-core fonts-wqy-microhei; do
  [[ $depends == *",$package,"* || $depends == *",$package("* ]] || fail "Depends lacks $package: $(field Depends)"
done

# The file list: "perms owner/group size date time path [-> target]".
dpkg-deb -c "$deb" >"$scratch/files"
while read -r perms owner _ _ _ path rest; do
  [ "$owner" = root/root ] || fail "$path belongs to $owner"
  case $path in ./ | ./usr/ | ./usr/*) ;; *) fail "$path lies outside /usr" ;; esac
  case $perms in
    d*) [ "$perms" = drwxr-xr-x ] || fail "folder $path is $perms" ;;
    l*) ;;
    -*)
      if [ "$path" = "./usr/libexec/tilvaro/tilvaro" ] || [ "$path" = "./usr/libexec/tilvaro/tilvaro-network" ]; then
        [ "$perms" = -rwxr-xr-x ] || fail "the program $path is $perms"
      else
        [ "$perms" = -rw-r--r-- ] || fail "$path is $perms"
      fi
      ;;
    *) fail "$path is neither file, folder nor link: $perms" ;;
  esac
  printf '%s %s\n' "$path" "$rest" >>"$scratch/paths"
done <"$scratch/files"

has() { grep -qxF -- "$1" "$scratch/paths" || fail "the package lacks $1"; }
has "./usr/games/tilvaro -> ../libexec/tilvaro/tilvaro"
has "./usr/libexec/tilvaro/tilvaro "
has "./usr/libexec/tilvaro/license.txt "
has "./usr/libexec/tilvaro/tilvaro-network "
for name in valley balloons patchwork fruitbowl koipond harbour autumnforest snowfield nightsea; do
  has "./usr/libexec/tilvaro/pictures/$name.png "
done
has "./usr/share/applications/$id.desktop "
has "./usr/share/metainfo/$id.metainfo.xml "
for s in ${sizes//;/ }; do has "./usr/share/icons/hicolor/${s}x${s}/apps/$id.png "; done
has "./usr/share/icons/hicolor/scalable/apps/$id.svg "
has "./usr/share/man/man6/tilvaro.6.gz "
has "./usr/share/tilvaro/screenshots/$id-game.png "
has "./usr/share/doc/tilvaro/copyright "
has "./usr/share/doc/tilvaro/changelog.Debian.gz "
languages="$source/src/localization/languages"
[ -n "$(find "$languages" -name '*.lang.txt' -print -quit)" ] || fail "no language files in $languages"
while IFS= read -r -d '' file; do
  has "./usr/share/tilvaro/languages/${file#"$languages/"} "
done < <(find "$languages" -name '*.lang.txt' -print0)
dpkg-deb -I "$deb" md5sums | grep -q ' usr/libexec/tilvaro/tilvaro$' || fail "md5sums does not list the program"

# Contents that matter to the desktop and to dpkg.
mkdir "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root"
grep -qxF "Exec=/usr/libexec/tilvaro/tilvaro %f" "$scratch/root/usr/share/applications/$id.desktop" ||
  fail "the menu entry starts $(grep '^Exec=' "$scratch/root/usr/share/applications/$id.desktop")"
changelog_version=$(gzip -dc "$scratch/root/usr/share/doc/tilvaro/changelog.Debian.gz" | sed -n '1s/^tilvaro (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "changelog.Debian starts with '$changelog_version', the package is $version"
if readelf -S "$scratch/root/usr/libexec/tilvaro/tilvaro" | grep -qE '\.(symtab|debug_info)'; then
  fail "the program is not stripped"
fi
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(field Installed-Size) KiB"
