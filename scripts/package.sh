#!/usr/bin/env bash
# Builds the Debian package of the game from a Release build in
# build-package/ and checks it with lintian.
#
#   bash scripts/package.sh           makes build-package/tilvaro_<version>_<arch>.deb
#   bash scripts/package.sh --check   the same, then installs the package into a
#                                     scratch root with dpkg, starts the installed
#                                     game on a virtual X server of its own until
#                                     its window shows, and removes the package
#                                     again, leaving nothing behind
#
# Lintian must find no error and no warning other than the ones the package
# overrides (packaging/lintian-overrides), which packaging/README.md explains.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case ${1-} in
  "") ;;
  --check) check=true ;;
  *)
    echo "usage: bash scripts/package.sh [--check]" >&2
    exit 2
    ;;
esac

fail() {
  echo "package.sh: $*" >&2
  exit 1
}

bash scripts/install-deps.sh --packaging

echo "== build (Release, with Debian's hardening flags)"
# The flags a Debian package is built with, all hardening on: the stack
# protector, _FORTIFY_SOURCE (a preprocessor flag, which CMake takes with
# the compiler's), read-only relocations bound at start, control-flow
# protection. CMake adds the build type's -O3 after them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTILVARO_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" >/dev/null
cmake --build build-package --parallel "$(nproc)"

echo "== package"
rm -f build-package/tilvaro_*.deb
cpack --config build-package/CPackConfig.cmake -G DEB -B build-package >build-package/cpack.log 2>&1 ||
  fail "cpack failed: $(cat build-package/cpack.log)"
debs=(build-package/tilvaro_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "cpack made no single package: ${debs[*]}"; fi
deb=${debs[0]}
dpkg-deb -f "$deb"

echo "== lintian"
lintian_args=(--fail-on "error,warning" --display-info)
# Lintian warns about being run as root; the package is only read here.
if [ "$(id -u)" -eq 0 ]; then lintian_args+=(--allow-root); fi
lintian "${lintian_args[@]}" "$deb" | tee build-package/lintian.log ||
  fail "lintian found something that packaging/README.md does not explain"
# Lintian only notes a program built without hardening; here it fails.
if grep -E 'hardening-' build-package/lintian.log; then fail "a program lacks Debian's hardening"; fi
echo "lintian: no errors, no unexplained warnings"

size=$(stat -c %s "$deb")
installed=$(dpkg-deb -f "$deb" Installed-Size)
echo "package: $deb, $size bytes ($((size / 1024)) KiB); Installed-Size: $installed KiB"
$check || exit 0

echo "== install check"
# The dependencies must be met here, as apt would see to on a player's
# machine: the installed program runs on this system's libraries and fonts.
depends=$(dpkg-deb -f "$deb" Depends)
dpkg-checkbuilddeps -d "$depends" /dev/null 2>/dev/null ||
  fail "this system lacks dependencies of the package: $depends"

work=$(mktemp -d "${TMPDIR:-/tmp}/tilvaro-package-check.XXXXXX")
xvfb_pid=""
game_pid=""
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# dpkg with a scratch root of its own: its database starts empty, so only
# the checked dependencies above are forced, and its log stays in the scratch
# folder too (--root leaves the log where it is). Without root, fakeroot lets
# dpkg record root as the owner; dpkg also wants root's tools on the PATH.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(fakeroot); fi
scratch_dpkg() {
  env PATH="/usr/local/sbin:/usr/sbin:/sbin:$PATH" "${as_root[@]}" \
    dpkg --root="$root" --log="$work/dpkg-actions.log" --force-depends "$@"
}
scratch_dpkg --install "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg --install failed: $(cat "$work/dpkg.log")"
status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' tilvaro)
[ "$status" = "install ok installed" ] || fail "after dpkg --install the package is '$status'"
[ -x "$root/usr/games/tilvaro" ] || fail "no /usr/games/tilvaro in the scratch root"

# What software centres and menus read, as installed. Only the maker's host
# may fail to answer (the reserved default reaches nobody); anything else
# they say fails the check.
for desktop in "$root"/usr/share/applications/*.desktop; do
  desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
done
for metainfo in "$root"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --pedantic "$metainfo" >"$work/appstream.log" 2>&1 || true
  cat "$work/appstream.log"
  host=$(sed -n 's/^TILVARO_WEB_HOST:[A-Z]*=//p' build-package/CMakeCache.txt)
  # Each finding is a tag line, then indented lines about it.
  unexplained=$(awk -v host="$host" '
    /^[EWIP]: / { if (tag != "" && !(ok)) print tag; tag = $0; ok = 0
                  if (index($0, "cid-maybe-not-rdns")) ok = 1; next }
    /^ / { if (index($0, host)) ok = 1; next }
    END { if (tag != "" && !(ok)) print tag }' "$work/appstream.log")
  [ -z "$unexplained" ] || fail "appstreamcli validate --pedantic: $unexplained"
done

# Everything the game writes goes into the scratch folder; its settings turn
# the update check off, so the check sends nothing anywhere.
company=$(sed -n 's/^TILVARO_COMPANY_NAME:[A-Z]*=//p' build-package/CMakeCache.txt)
product=$(sed -n 's/^TILVARO_PRODUCT_NAME:[A-Z]*=//p' build-package/CMakeCache.txt)
title="$company - $product"
key=$(printf '%s' "$title" | md5sum | cut -d' ' -f1 | tr a-f A-F)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/xdg"
mkdir -p "$XDG_CONFIG_HOME/$company/ServiceModules" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf '[Settings]\nShowUpdate=0\n' >"$XDG_CONFIG_HOME/$company/ServiceModules/$key.ini"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE

# start_private_x (the script runs from the source's root)
source scripts/xwait.sh
start_private_x "$work" 1024x768

# The command a player types, from the scratch root.
started=$SECONDS
"$root/usr/games/tilvaro" >"$work/game.log" 2>&1 &
game_pid=$!
window=""
deadline=$((SECONDS + 60))
until window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) && [ -n "$window" ]; do
  kill -0 "$game_pid" 2>/dev/null || fail "the installed game ended before its window showed: $(cat "$work/game.log")"
  ((SECONDS < deadline)) || fail "the installed game's window did not show within 60 s"
  sleep 0.05
done
echo "the installed game's window '$title' showed (after about $((SECONDS - started)) s)"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=""

scratch_dpkg --purge tilvaro >>"$work/dpkg.log" 2>&1 || fail "dpkg --purge failed: $(cat "$work/dpkg.log")"
left=$(cd "$root" && find . -mindepth 1 ! -path ./var ! -path ./var/lib ! -path './var/lib/dpkg' ! -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "dpkg --purge left files behind: $left"
echo "install check: installed, started and removed cleanly"
