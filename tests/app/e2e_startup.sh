#!/usr/bin/env bash
# Starts the real game as a player would, with a picture.png beside it, under
# a virtual X server: the window must show the picture over the board, and
# Game > Exit must end the program cleanly.
set -euo pipefail

if [ "${1:-}" = "--inner" ]; then
  work=$2
  cd "$work"
  ./tilvaro &
  pid=$!
  win=""
  for _ in $(seq 200); do
    win=$(xdotool search --name '^Tambrix - Tilvaro$' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.05
  done
  [ -n "$win" ] || { echo "the main window never appeared"; kill "$pid"; exit 1; }
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$win")"
  # Centre of the board: below the menu bar and the top bar.
  cx=$((X + 300)); cy=$((Y + HEIGHT - 19 - 300))
  /usr/bin/import -window root "$work/shot.png"
  pixel=$(/usr/bin/convert "$work/shot.png" -crop "1x1+$cx+$cy" -depth 8 txt:- | tail -n 1)
  echo "board centre: $pixel"
  case "$pixel" in
    *"#FF0000"*) ;;
    *) echo "picture.png is not shown on the board"; kill "$pid"; exit 1 ;;
  esac
  # Game > Exit, with the mouse and keys, as a player does.
  xdotool mousemove $((X + 25)) $((Y + 10)) click 1
  sleep 0.5
  xdotool key Up Return
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then echo "Game > Exit did not end the program"; kill "$pid"; exit 1; fi
  wait "$pid"
  exit $?
fi

exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/tilvaro"
/usr/bin/convert -size 60x60 xc:'#ff0000' "$work/picture.png"
export XDG_RUNTIME_DIR="$work/xdg" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
export HOME="$work/home" && mkdir -p "$HOME"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inner "$work"
echo "e2e start-up: passed"
