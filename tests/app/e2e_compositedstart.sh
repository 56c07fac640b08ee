#!/usr/bin/env bash
# The real game started again and again under a compositing window manager
# (mutter, as GNOME runs X windows), the pointer away from the window: every
# start must put the start-up picture on the screen, and Start Game drawn
# enabled, within two seconds of the launch. The game runs on all cores, then
# pinned to one, where its frames and the window manager's compositing
# interleave the most. What is checked is the screen, as the compositor shows
# it, not the window's own pixels.
#
#   e2e_compositedstart.sh PATH-TO-TILVARO [STARTS [DEADLINE-MS]]
#   (20 starts each way, 2000 ms; a sanitizer build is given longer)
#
# Nothing here waits a fixed time: every wait polls for what must happen and
# gives up at a deadline, which only a failing start reaches.
set -euo pipefail

exe=$1
starts=${2:-20}
deadline_ms=${3:-2000}
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
game_pid=""
cleanup() {
  if [ -n "$game_pid" ]; then kill -9 "$game_pid" 2>/dev/null || true; fi
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "e2e composited start: $*" >&2
  exit 1
}

# wait_for and start_private_x
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xwait.sh"

command -v mutter >/dev/null || fail "mutter is not installed (scripts/install-deps.sh installs it)"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE
export LC_ALL=C.UTF-8 LANGUAGE=en
export XDG_RUNTIME_DIR="$work/xdg" && mkdir -m 0700 "$XDG_RUNTIME_DIR"

# The game's own start-up picture, as a first start finds it beside the
# program: how long it takes to decode decides when its frame comes.
picture="$(dirname "$exe")/picture.png"
[ -f "$picture" ] || fail "no picture.png beside $exe"

start_private_x "$work" 1280x1024
# mutter wants a session bus of its own.
HOME="$work" dbus-run-session -- mutter --replace --x11 --sm-disable >"$work/mutter.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 60 wm_running || fail "mutter did not start: $(tail -n 5 "$work/mutter.log")"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The client area's top-left corner on the screen and its size (a
# reparenting window manager puts the window into a frame of its own, so ask
# for absolute coordinates).
client_geometry() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ]
}

# What the screen shows of the window, against the window's own pixels: the
# board's centre must be the picture's there (not the white of the board
# before it), and the label of Start Game light (dimmed while disabled). The
# board fills the window's width above the status bar; Start Game is the
# first control of the bar above the board. Each look grabs only the pixels
# it needs, so that looking takes little from the start being watched.
win=""
seen="no window"
pixel_of() {
  /usr/bin/import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | tail -n 1 | grep -o '#[0-9A-F]\{6\}'
}
screen_shows_start() {
  local board_top cx cy centre own label
  if [ -z "$win" ]; then
    win=$(xdotool search --pid "$game_pid" --name '^Tambrix - Tilvaro$' 2>/dev/null | head -n 1) || true
    [ -n "$win" ] || return 1
  fi
  # Read afresh each time: the window manager may still be placing it.
  client_geometry "$win" || return 1
  board_top=$((HEIGHT - 19 - WIDTH))
  cx=$((WIDTH / 2)) cy=$((board_top + WIDTH / 2))
  centre=$(pixel_of root $((X + cx)) $((Y + cy))) || return 1
  own=$(pixel_of "$win" "$cx" "$cy") || return 1
  label=$(/usr/bin/import -window root -crop "104x28+$((X + 3))+$((Y + board_top - 31))" miff:- 2>/dev/null |
    /usr/bin/convert miff:- -separate -evaluate-sequence min -format '%[fx:int(255*maxima)]' info:) || return 1
  seen="board centre $centre (the window's own pixel: $own), Start Game's label at most $label/255"
  [ "$centre" = "$own" ] && [ "$centre" != "#FFFFFF" ] && ((label >= 200))
}

# One fresh start (no settings, no saved game, a new data folder) through
# `$@` (empty, or taskset); true when the screen showed the start in time.
start_once() {
  local n=$1 run="$work/run$1" launched
  shift
  mkdir -p "$run/home"
  cp "$exe" "$picture" "$run/"
  xdotool mousemove 0 0
  launched=$(now_ms)
  (cd "$run" && HOME="$run/home" exec "$@" ./tilvaro >"$run/log" 2>&1) &
  game_pid=$!
  win=""
  seen="no window"
  local shown=1
  until screen_shows_start; do
    if (($(now_ms) - launched > deadline_ms)); then
      shown=0
      break
    fi
    sleep 0.05
  done
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
  rm -rf "$run"
  if ((shown)); then return 0; fi
  echo "  start $n: after ${deadline_ms} ms the screen shows $seen" >&2
  return 1
}

failures=0
for pinning in "all cores" "one core"; do
  shown=0
  for ((n = 1; n <= starts; n++)); do
    if [ "$pinning" = "one core" ]; then
      start_once "$n" taskset -c 0 && shown=$((shown + 1))
    else
      start_once "$n" && shown=$((shown + 1))
    fi
  done
  echo "$pinning: $shown of $starts starts showed the picture and Start Game enabled within ${deadline_ms} ms"
  ((shown == starts)) || failures=$((failures + 1))
done
((failures == 0)) || fail "some starts left the screen showing the first frame"
echo "e2e composited start: passed"
