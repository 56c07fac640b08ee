#!/usr/bin/env bash
# Starts the real game as a player would, with a picture.png and its network
# helper beside it, on a virtual X server of its own: the window must show
# the picture over the board, the update check must leave the network
# libraries out of the game, and Game > Exit must end the program cleanly.
#
#   e2e_startup.sh PATH-TO-TILVARO
#
# Nothing here waits a fixed time: every wait polls for what must happen and
# gives up at a deadline, which only a failing run ever reaches.
set -euo pipefail

exe=$1
work=$(mktemp -d)
xvfb_pid=""
other_xvfb_pid=""
game_pid=""
odd_pids=()
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  for pid in "${odd_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$other_xvfb_pid" ]; then kill "$other_xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$*" >&2
  exit 1
}

# wait_for, geometry and start_private_x
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xwait.sh"

cp "$exe" "$work/tilvaro"
# The update check's requests are made by the helper beside the program.
cp "$(dirname "$exe")/tilvaro-network" "$work/"
/usr/bin/convert -size 60x60 xc:'#ff0000' "$work/picture.png"
export XDG_RUNTIME_DIR="$work/xdg" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
export HOME="$work/home" && mkdir -p "$HOME"
# The game must land on this X server, whatever desktop runs the tests.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE

start_private_x "$work" 1024x768

cd "$work"
./tilvaro &
game_pid=$!

win=""
find_window() {
  win=$(xdotool search --name '^Tambrix - Tilvaro$' 2>/dev/null | head -n 1) || true
  [ -n "$win" ]
}
wait_for 60 find_window || fail "the main window never appeared"

# Centre of the board: below the menu bar and the top bar. The window may
# still be moving or painting, so read its place afresh on every try.
pixel=""
board_shows_picture() {
  geometry "$win" || return 1
  local cx=$((X + 300)) cy=$((Y + HEIGHT - 19 - 300))
  pixel=$(/usr/bin/import -window root -crop "1x1+$cx+$cy" -depth 8 txt:- 2>/dev/null | tail -n 1) || true
  [[ $pixel == *"#FF0000"* ]]
}
wait_for 60 board_shows_picture || fail "picture.png is not shown on the board (board centre: $pixel)"
echo "board centre: $pixel"

# A second start with a picture, as a file manager's "Open With" does: it
# hands the picture to the open window and ends; no second window opens.
[ "$(env -u DISPLAY ./tilvaro --version)" = "Tilvaro $(./tilvaro --version | cut -d' ' -f2)" ] ||
  fail "--version needs a display"
/usr/bin/convert -size 60x60 xc:'#0000ff' "$work/other picture.png"
second_status=0
timeout 30 ./tilvaro "other picture.png" || second_status=$?
[ "$second_status" -eq 0 ] || fail "the second start ended with status $second_status"
kill -0 "$game_pid" 2>/dev/null || fail "the first window went away"
board_shows_blue() {
  board_shows_picture
  [[ $pixel == *"#0000FF"* ]]
}
wait_for 60 board_shows_blue || fail "the open window did not take the handed picture (board centre: $pixel)"
windows=$(xdotool search --name '^Tambrix - Tilvaro$' 2>/dev/null | wc -l)
[ "$windows" -eq 1 ] || fail "$windows main windows are open"
echo "second start: handed over"

# A path longer than the system can open is refused on the terminal, and
# opens no window of its own.
long_status=0
timeout 30 ./tilvaro "$(printf 'a%.0s' {1..20000}).png" 2>"$work/long.err" || long_status=$?
[ "$long_status" -eq 2 ] || fail "a start with a 20,000-byte path ended with status $long_status"
grep -q "too long" "$work/long.err" || fail "a too-long path was not named as such: $(cat "$work/long.err")"

# A start on another display neither hands its picture to a window it
# can't see nor opens a second window on the same data folder: it says so
# and ends.
first_display=$DISPLAY first_xauthority=$XAUTHORITY first_xvfb_pid=$xvfb_pid
mkdir "$work/other-x"
start_private_x "$work/other-x" 640x480
other_xvfb_pid=$xvfb_pid other_display=$DISPLAY other_xauthority=$XAUTHORITY
xvfb_pid=$first_xvfb_pid
export DISPLAY=$first_display XAUTHORITY=$first_xauthority
other_status=0
DISPLAY=$other_display XAUTHORITY=$other_xauthority timeout 30 ./tilvaro "other picture.png" \
  2>"$work/other.err" || other_status=$?
[ "$other_status" -eq 1 ] || fail "a start on another display ended with status $other_status"
grep -q "another display" "$work/other.err" || fail "the other display's start said: $(cat "$work/other.err")"
other_windows=$({ DISPLAY=$other_display XAUTHORITY=$other_xauthority \
  xdotool search --name '^Tambrix - Tilvaro$' 2>/dev/null || true; } | wc -l)
[ "$other_windows" -eq 0 ] || fail "a window opened on the other display"
kill "$other_xvfb_pid" 2>/dev/null || true
other_xvfb_pid=""
kill -0 "$game_pid" 2>/dev/null || fail "the first window went away"
echo "too long a path, another display: no second window"

# Two installs in folders whose names are not UTF-8 (and read alike as
# text): each has its title, its own picture and its own data folder, so
# each opens its own window.
main_win=$win
main_windows() { { xdotool search --name '^Tambrix - Tilvaro$' 2>/dev/null || true; } | wc -l; }
count=1
for name in $'install \xff' $'install \xfe'; do
  mkdir "$work/$name"
  cp "$work/tilvaro" "$work/picture.png" "$work/$name/"
  (cd "$work/$name" && exec ./tilvaro) &
  odd_pids+=($!)
  count=$((count + 1))
  windows_open() { (($(main_windows) == count)); }
  wait_for 60 windows_open || fail "the install in a folder named $name opened no window of its own titled as it is"
  find_install_window() {
    win=$(xdotool search --pid "${odd_pids[-1]}" --name '^Tambrix - Tilvaro$' 2>/dev/null | head -n 1) || true
    [ -n "$win" ]
  }
  wait_for 30 find_install_window || fail "the install's window is not its own"
  wait_for 60 board_shows_picture || fail "the install in $name does not show its own picture (board centre: $pixel)"
  [ -e "$work/$name/window.lock" ] || fail "the install in $name does not keep its files in its own folder"
done
for pid in "${odd_pids[@]}"; do kill "$pid"; done
installs_ended() { for pid in "${odd_pids[@]}"; do ! kill -0 "$pid" 2>/dev/null || return 1; done; }
wait_for 30 installs_ended || fail "the installs did not end"
odd_pids=()
win=$main_win
echo "installs in folders named in no text: apart"

# The update check has run (it counts the start before it asks); its
# requests went through the helper, so none of the libraries an HTTPS
# request needs was ever loaded into the game.
settings="${XDG_CONFIG_HOME:-$HOME/.config}/Tambrix/ServiceModules/CDA3AF7BE7FA8B244BC146B7A46341EC.ini"
check_counted() { grep -q '^HowMany=' "$settings" 2>/dev/null; }
wait_for 60 check_counted || fail "the update check never ran"
if grep -E 'libQt6Network|libssl|libcrypto' "/proc/$game_pid/maps" >"$work/network-maps"; then
  fail "the game loaded the network libraries itself: $(head -n 1 "$work/network-maps")"
fi
echo "update check: no network library in the game"

# Game > Exit, with the mouse and keys, as a player does: open the menu, wait
# until its popup is on screen, then pick its last entry.
visible_windows() {
  xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | wc -l
}
before=$(visible_windows)
menu_is_open() { (($(visible_windows) > before)); }
geometry "$win" || fail "the main window went away"
xdotool mousemove $((X + 25)) $((Y + 10)) click 1
wait_for 30 menu_is_open || fail "the Game menu did not open"
xdotool key Up Return

game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }
wait_for 30 game_ended || fail "Game > Exit did not end the program"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game exited with status $status"
echo "e2e start-up: passed"
