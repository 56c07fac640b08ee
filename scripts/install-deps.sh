#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run, test and measure.
# Skips apt entirely when everything is already there. As root it runs
# apt-get itself, otherwise through sudo; with neither it names what to
# install and fails.
#
#   install-deps.sh [--packaging]   --packaging adds what scripts/package.sh
#                                   needs beyond the tests
set -euo pipefail

packages=(
  # Build. qt6-base-dev brings libgl-dev, which Qt's CMake files require.
  build-essential cmake qt6-base-dev
  # The start reads the font configuration ahead through fontconfig.
  libfontconfig-dev
  # Large PNG and GIF pictures are decoded a row at a time.
  libpng-dev libgif-dev
  # The game's collection of pictures is rendered from its drawings at build time.
  librsvg2-bin
  # The progressive JPEG tests and benchmark write and decode with libjpeg.
  libjpeg-dev
  # Tahoma stands in as DejaVu Sans Condensed; the About window's rain is
  # DejaVu Sans Mono.
  fonts-dejavu-core fonts-dejavu-extra
  # Chinese, Japanese and Korean glyphs (DejaVu covers Latin, Greek,
  # Cyrillic and Arabic), and Qt's own texts in the player's language.
  fonts-wqy-microhei qt6-translations-l10n
  # bench/: Google Benchmark, and Xlib for the first-paint poller.
  libbenchmark-dev libx11-dev
  # The end-to-end test drives the real game on a virtual X server
  # (bench/startup.sh uses xvfb-run, which needs xauth).
  xvfb xauth xdotool imagemagick
  # ... and under GNOME's window manager, which composites the screen
  # (x11-utils: xwininfo and xprop; dbus-daemon gives mutter its session bus).
  mutter x11-utils
  # The board's accessibility events are tested on a session bus with an
  # assistive-technology bus, as under a screen reader.
  dbus-daemon dbus-bin at-spi2-core
  # ... and played to the win by a client that reads only that bus.
  python3-gi gir1.2-atspi-2.0
  # The packaging tests validate the installed menu entry and AppStream data.
  desktop-file-utils appstream
  # The update-check tests make their TLS server's certificate with it.
  openssl
  # The test command's format check.
  clang-format
  # The Debian package and its test: cpack finds the libraries the program
  # links with dpkg-shlibdeps, which needs file to tell programs apart.
  dpkg-dev file
  # The fuzz targets: clang with libFuzzer and its sanitizer runtimes.
  clang libclang-rt-14-dev
)
case ${1-} in
  "") ;;
  # Checking the package; fakeroot lets dpkg install it into a scratch root
  # without root.
  --packaging) packages+=(lintian fakeroot) ;;
  *)
    echo "usage: install-deps.sh [--packaging]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  {
    echo "These Debian packages are missing, and installing them needs root (there is no sudo here):"
    echo "  ${missing[*]}"
    echo "Install them as root, then run this command again:"
    echo "  apt-get install ${missing[*]}"
  } >&2
  exit 1
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
