#!/usr/bin/env bash
# The desktop ending the game keeps the game: the real program, playing a
# freshly dealt board on a virtual X server of its own, is ended by SIGTERM
# (logout, shutdown), SIGHUP (terminal closed), SIGINT (Ctrl+C) and by the X
# server going away. Each time the game in progress must be saved on the way
# out, written anew after the moment the ending came.
#
#   e2e_endings.sh PATH-TO-TILVARO
set -euo pipefail

exe=$1
work=""
xvfb_pid=""
game_pid=""
cleanup() {
  if [ -n "$game_pid" ]; then kill -9 "$game_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

ending=""
fail() {
  echo "e2e endings: $ending: $*" >&2
  exit 1
}

# wait_for, geometry and start_private_x
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xwait.sh"

unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE

win=""
find_window() {
  win=$(xdotool search --name '^Tambrix - Tilvaro$' 2>/dev/null | head -n 1) || true
  [ -n "$win" ]
}
pixel_at() {
  /usr/bin/import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | tail -n 1
}
board_shows_picture() {
  geometry "$win" || return 1
  [[ $(pixel_at $((X + 300)) $((Y + HEIGHT - 19 - 300))) == *"#FF0000"* ]]
}
# A dealt board draws frames between the tiles: a few pixels across the line
# between the first two columns of a 4 x 4 board are no longer all red.
board_is_dealt() {
  geometry "$win" || return 1
  /usr/bin/import -window root -crop "5x1+$((X + 148))+$((Y + HEIGHT - 19 - 300))" -depth 8 txt:- 2>/dev/null |
    tail -n +2 | grep -qv '#FF0000'
}
game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }

run() {
  ending=$1
  work=$(mktemp -d)
  cp "$exe" "$work/tilvaro"
  # Red, but for a pixel of its own shade near the corner of each tile of
  # the 4 x 4 board, clear of the pixels looked at: tiles that all looked
  # alike could not be dealt.
  marks=()
  for c in 0 1 2 3; do
    for r in 0 1 2 3; do
      marks+=(-fill "rgb(255,$((c * 4 + r + 1)),0)" -draw "point $((15 * c + 1)),$((15 * r + 1))")
    done
  done
  /usr/bin/convert -size 60x60 xc:'#ff0000' "${marks[@]}" "$work/picture.png"
  export XDG_RUNTIME_DIR="$work/xdg" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
  export HOME="$work/home" && mkdir -p "$HOME"
  start_private_x "$work" 1024x768
  (cd "$work" && exec ./tilvaro) &
  game_pid=$!
  wait_for 60 find_window || fail "the main window never appeared"
  wait_for 60 board_shows_picture || fail "the picture is not shown"

  # Start Game, clicked as a player does (the first button of the top bar).
  geometry "$win" || fail "the main window went away"
  xdotool mousemove $((X + 3 + 53)) $((Y + HEIGHT - 19 - 600 - 17)) click 1
  wait_for 30 board_is_dealt || fail "Start Game did not deal"
  [ ! -e "$work/saved-game.txt" ] || fail "a save exists before the ending"

  case $ending in
    xserver) kill "$xvfb_pid" ;;
    *) kill -s "$ending" "$game_pid" ;;
  esac
  wait_for 30 game_ended || fail "the program did not end"
  status=0
  wait "$game_pid" || status=$?
  game_pid=""
  if [ "$ending" != xserver ] && [ "$status" -ne 0 ]; then
    fail "the program exited with status $status"
  fi
  [ -s "$work/saved-game.txt" ] || fail "no game was saved (exit status $status)"
  [ -s "$work/saved-game.png" ] || fail "the save has no picture"
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  rm -rf "$work"
  work=""
  echo "e2e endings: $ending: saved"
}

for ending in TERM HUP INT xserver; do
  run "$ending"
done
