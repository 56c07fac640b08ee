#!/usr/bin/env bash
# Launch to first painted window, for the game and for a bare Qt main window,
# under xvfb-run; and the game's resident memory two seconds after start.
#
#   bash bench/startup.sh [runs]        (default 10 runs of each, medians)
#
# BUILD_DIR (default build-bench) is configured as Release and the game, the
# bare window and the poller are built there first; SKIP_BUILD=1 skips that.
# Runs of the two programs alternate, after two warm-up runs of each that are
# not counted, so that load from elsewhere on the machine hits both alike.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=${BUILD_DIR:-build-bench}

if [ "${1:-}" = "--inner" ]; then
  runs=$2
  game=$3
  bare=$4
  poller=$5
  out=$6
  unset QT_QPA_PLATFORM
  one() { # label program
    local line
    if line=$("$poller" -- "$2"); then
      echo "$1 $line" >>"$out"
    else
      echo "$1 FAILED $line" >&2
    fi
  }
  for _ in 1 2; do
    "$poller" -- "$game" >/dev/null || true
    "$poller" -- "$bare" >/dev/null || true
  done
  for ((k = 0; k < runs; k++)); do
    one game "$game"
    one bare "$bare"
  done
  exit 0
fi

if [ "${SKIP_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --parallel 2 --target tilvaro barewindow firstpaint >/dev/null
fi
game=$(realpath "$build/tilvaro")
bare=$(realpath "$build/bench/barewindow")
poller=$(realpath "$build/bench/firstpaint")

tmp=$(mktemp -d /tmp/tilvaro-startup.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR="$tmp/xdg"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
out="$tmp/runs.txt"
: >"$out"

xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash "$0" --inner "$runs" "$game" "$bare" "$poller" "$out"

# field LABEL KEY: the values of KEY= for LABEL's runs, one a line
field() { awk -v l="$1" -v k="$2=" '$1 == l { for (i = 2; i <= NF; i++) if (index($i, k) == 1) print substr($i, length(k) + 1) }' "$out"; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }

echo "runs of each: $(field game painted_ms | wc -l) (game), $(field bare painted_ms | wc -l) (bare window)"
printf '%-12s %14s %14s %16s %14s\n' program mapped_ms painted_ms "painted range" rss_MiB
for who in game bare; do
  m=$(field $who mapped_ms | median)
  p=$(field $who painted_ms | median)
  r=$(field $who painted_ms | spread)
  rss=$(field $who rss_kib | median)
  printf '%-12s %14s %14s %16s %14.1f\n' "$who" "$m" "$p" "$r" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
done
gp=$(field game painted_ms | median)
bp=$(field bare painted_ms | median)
grss=$(field game rss_kib | median)
awk -v g="$gp" -v b="$bp" -v r="$grss" 'BEGIN {
  ratio = g / b; mib = r / 1024
  printf "game / bare window: %.2fx (target at most 1.5x: %s)\n", ratio, ratio <= 1.5 ? "met" : "MISSED"
  printf "game resident after 2 s: %.1f MiB (target at most 45 MiB: %s)\n", mib, mib <= 45 ? "met" : "MISSED"
}'
