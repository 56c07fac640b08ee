#!/usr/bin/env bash
# Shows that two builds of the game look the same to a player: both play the
# same saved game to the win, once with the mouse and once with the keyboard,
# at scale 1 and at QT_SCALE_FACTOR=2, each on a virtual X server of its own.
# The screen is taken at the same points of every game, and the screenshots
# of the two builds are compared pixel for pixel, all but the seconds the
# status bar counts (see "comparing"). The window's title and the number of
# Tabs that bring the keyboard to the board are compared too.
#
#   compare-screens.sh OLD-TILVARO NEW-TILVARO [OUTDIR]
#
# OUTDIR (a new temporary folder when left out) receives every screenshot, a
# difference picture for each pair that differs, the saved games both builds
# played and the table printed at the end. Exits 0 only when every pair is
# identical.
#
# Nothing here waits a fixed time for something to happen: every wait polls
# for it and gives up at a deadline, which only a failing run ever reaches.
set -euo pipefail

usage() {
  echo "usage: $0 OLD-TILVARO NEW-TILVARO [OUTDIR]" >&2
  exit 2
}
(($# == 2 || $# == 3)) || usage
for exe in "$1" "$2"; do
  if ! [ -f "$exe" ] || ! [ -x "$exe" ]; then
    echo "not an executable: $exe" >&2
    exit 2
  fi
done
old_exe=$(realpath "$1")
new_exe=$(realpath "$2")
outdir=${3:-$(mktemp -d "${TMPDIR:-/tmp}/compare-screens.XXXXXX")}
mkdir -p "$outdir"
outdir=$(realpath "$outdir")
picture="$(cd "$(dirname "$0")/.." && pwd)/assets/picture/landscape.png"
if ! [ -f "$picture" ]; then
  echo "missing $picture" >&2
  exit 2
fi
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)

# The main window's fixed layout, in logical pixels.
readonly BoardSide=600
readonly TopBarHeight=34
readonly StatusBarHeight=19
readonly StartButtonLeft=3 StartButtonWidth=107
# The status label's cell in the status bar: from the window's edge up to the
# line that closes it. Its text stands below the bar's border line.
readonly StatusCellWidth=153
readonly StatusTextTop=2 StatusTextHeight=16
# The game both builds play: at most 8 swaps, so that a game takes seconds,
# yet tiles glide along rows, columns and diagonals.
readonly Columns=3 Rows=3
# How long the board must stand still to count as at rest: a glide moves its
# tiles every 30 ms.
readonly StillSeconds=0.4

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
looker_PID=""
stop_processes() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  # Bash forgets a coprocess's id once it has ended.
  if [ -n "${looker_PID:-}" ]; then kill "$looker_PID" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
cleanup() {
  stop_processes
  # The builds play in background jobs of their own.
  local job
  for job in $(jobs -p); do kill "$job" 2>/dev/null || true; done
  wait
  rm -rf "$work"
}
trap cleanup EXIT

# Each build as it is now, with its languages: a build finishing meanwhile
# must not change what the later games run.
for build in old new; do
  exe=$old_exe
  if [ "$build" = new ]; then exe=$new_exe; fi
  mkdir "$work/$build"
  cp "$exe" "$work/$build/"
  if [ -d "$(dirname "$exe")/languages" ]; then cp -r "$(dirname "$exe")/languages" "$work/$build/"; fi
done
old_copy="$work/old/$(basename "$old_exe")"
new_copy="$work/new/$(basename "$new_exe")"

# The run going on, for messages.
who="setting up"
fail() {
  echo "compare-screens: $who: $*" >&2
  exit 1
}

# wait_for and geometry
source "$(dirname "${BASH_SOURCE[0]}")/xwait.sh"

# --- looking at the screen ----------------------------------------------------------

# ImageMagick's import takes half a second to read the screen once, too slow
# to watch a glide come to rest. This reader keeps the X server open and
# reads the screen through Xlib in milliseconds. It takes one command a line
# (words apart by tabs) and answers each with a line: its status, a tab and
# its result.
cat >"$work/looker.py" <<'EOF'
import ctypes
import ctypes.util
import hashlib
import os
import struct
import sys
import time
import zlib


class XImage(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in ("width", "height", "xoffset", "format")] + [
        ("data", ctypes.c_void_p)] + [(name, ctypes.c_int) for name in (
            "byte_order", "bitmap_unit", "bitmap_bit_order", "bitmap_pad", "depth", "bytes_per_line",
            "bits_per_pixel")]


xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XGetImage.restype = ctypes.POINTER(XImage)
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
xlib.XDisplayWidth.argtypes = xlib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]

# A server that has just told its number may still turn the first clients
# away.
deadline = time.monotonic() + 30
display = xlib.XOpenDisplay(None)
while not display and time.monotonic() < deadline:
    time.sleep(0.1)
    display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display %s" % os.environ.get("DISPLAY"))
root = xlib.XDefaultRootWindow(display)
AllPlanes, ZPixmap = 0xFFFFFFFF, 2


def raw_pixels(x, y, w, h):
    """The screen's own bytes for that area: 4 a pixel, blue first."""
    image = xlib.XGetImage(display, root, x, y, w, h, AllPlanes, ZPixmap)
    if not image:
        raise RuntimeError("cannot read the screen")
    i = image.contents
    try:
        if i.bits_per_pixel != 32 or i.byte_order != 0:
            raise RuntimeError("expected 32-bit little-endian pixels")
        stride = i.bytes_per_line
        raw = ctypes.string_at(i.data, stride * h)
    finally:
        xlib.XDestroyImage(image)
    if stride != w * 4:
        raw = b"".join(raw[r * stride:r * stride + w * 4] for r in range(h))
    return raw


def grab(x, y, w, h):
    """The RGB bytes of that area, row after row."""
    raw = raw_pixels(x, y, w, h)
    rgb = bytearray(w * h * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
    return bytes(rgb)


def fingerprint(x, y, w, h):
    return hashlib.md5(raw_pixels(x, y, w, h)).hexdigest()


def crop(rgb, width, x, y, w, h):
    return b"".join(rgb[((y + r) * width + x) * 3:((y + r) * width + x + w) * 3] for r in range(h))


def write_png(path, w, h, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\0" + rgb[r * w * 3:(r + 1) * w * 3] for r in range(h))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def text_columns(rgb, w, h):
    """'#' for each column holding text, '.' for one of background only:
    the colour halfway down the left edge, give or take antialiasing."""
    bg = rgb[(h // 2) * w * 3:(h // 2) * w * 3 + 3]
    return "".join(
        "#" if any(max(abs(rgb[(r * w + c) * 3 + k] - bg[k]) for k in range(3)) > 30 for r in range(h))
        else "." for c in range(w))


class GameGone(Exception):
    pass


watched = 0  # the game's process: a wait ends as soon as it is gone


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rpartition(")")[2].split()[0] != "Z"
    except OSError:
        return False


def poll(until, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if until():
            return True
        if watched and not alive(watched):
            raise GameGone("the game ended")
        time.sleep(0.05)
    return False


def run(command, *args):
    global watched
    if command == "watch":  # PID, or 0 for none
        watched = int(args[0])
        return 0, ""
    if command == "hash":  # X Y W H
        return 0, fingerprint(*map(int, args))
    if command == "settle":  # X Y W H NOT STILL TIMEOUT
        # Waits until the area has stood still for STILL seconds and its
        # fingerprint differs from NOT; answers that fingerprint.
        area, not_hash, still = list(map(int, args[:4])), args[4], float(args[5])
        seen = {"hash": None, "since": 0.0}

        def at_rest():
            now, t = fingerprint(*area), time.monotonic()
            if now != seen["hash"]:
                seen["hash"], seen["since"] = now, t
                return False
            return t - seen["since"] >= still and now != not_hash

        return (0, seen["hash"]) if poll(at_rest, float(args[6])) else (1, "")
    if command == "changed":  # X Y W H HASH TIMEOUT: until the area's fingerprint is not HASH
        area = list(map(int, args[:4]))
        return (0, "") if poll(lambda: fingerprint(*area) != args[4], float(args[5])) else (1, "")
    if command == "white":  # X Y W H
        # At least the share of white pixels: enough to tell a blank board
        # from a picture.
        x, y, w, h = map(int, args)
        rgb = grab(x, y, w, h)
        return 0, str(min(rgb[k::3].count(255) for k in range(3)) / (w * h))
    if command == "columns":  # X Y W H
        x, y, w, h = map(int, args)
        return 0, text_columns(grab(x, y, w, h), w, h)
    if command == "shot":  # PNG MASKED-PPM MOVES MX MY MW MH TX TY TW TH GAP
        # The whole screen into PNG, and with the rect MX MY MW MH blacked
        # out into MASKED-PPM. Into MOVES, a fingerprint of the text in the
        # rect TX TY TW TH up to its third word; words stand GAP or more
        # blank columns apart.
        png, masked, moves = args[:3]
        mx, my, mw, mh, tx, ty, tw, th, gap = map(int, args[3:])
        w, h = xlib.XDisplayWidth(display, 0), xlib.XDisplayHeight(display, 0)
        rgb = grab(0, 0, w, h)
        write_png(png, w, h, rgb)
        text = crop(rgb, w, tx, ty, tw, th)
        cut, words, blank = tw, 0, gap
        for i, c in enumerate(text_columns(text, tw, th)):
            if c == ".":
                blank += 1
                continue
            if blank >= gap:
                words += 1
                if words == 3:
                    cut = i
                    break
            blank = 0
        with open(moves, "w") as f:
            f.write("%d %s\n" % (cut, hashlib.md5(crop(text, tw, 0, 0, cut, th)).hexdigest()))
        black = bytearray(rgb)
        for r in range(my, my + mh):
            black[(r * w + mx) * 3:(r * w + mx + mw) * 3] = bytes(mw * 3)
        with open(masked, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h) + black)
        return 0, ""
    raise RuntimeError("unknown command " + command)


for line in sys.stdin:
    try:
        status, answer = run(*line.rstrip("\n").split("\t"))
    except GameGone as error:
        status, answer = 3, str(error)
    except Exception as error:  # told to the script, which gives up
        status, answer = 2, "%s: %s" % (type(error).__name__, error)
    sys.stdout.write("%d\t%s\n" % (status, answer))
    sys.stdout.flush()
EOF

looker_log=""
reader_gone() {
  fail "the screen reader is gone: $(cat "$looker_log" 2>/dev/null)"
}

# look COMMAND ARGS...: asks the reader; sets LOOKED to its answer and
# returns its status.
LOOKED=""
look() {
  local IFS=$'\t' reply
  [ -n "${looker[1]:-}" ] || reader_gone
  printf '%s\n' "$*" 1>&"${looker[1]}" || reader_gone
  IFS= read -r reply <&"${looker[0]}" || reader_gone
  LOOKED=${reply#*$'\t'}
  case ${reply%%$'\t'*} in
    0) return 0 ;;
    1) return 1 ;;
    3) fail "the game ended unasked: $(tail -n 5 "$run_dir/game.log")" ;;
    *) fail "the screen reader failed: $LOOKED" ;;
  esac
}

board_hash() {
  look hash "$board_x" "$board_y" "$board_px" "$board_px"
}

# settle_board [NOT]: waits until the board is at rest and, given NOT,
# differs from that fingerprint. Sets HASH.
settle_board() {
  look settle "$board_x" "$board_y" "$board_px" "$board_px" "${1:-none}" "$StillSeconds" 30 || return 1
  HASH=$LOOKED
}

settle_screen() {
  look settle 0 0 "$screen_w" "$screen_h" none "$StillSeconds" 30
}

# The board without a picture is white but for a line of text.
board_shows_picture() {
  look white "$board_x" "$board_y" "$board_px" "$board_px"
  awk -v w="$LOOKED" 'BEGIN { exit !(w < 0.5) }'
}

# The area of the status label's text: X Y W H.
label_text_area() {
  echo "$win_x $((win_y + win_h - (StatusBarHeight - StatusTextTop) * scale))" \
    "$((StatusCellWidth * scale)) $((StatusTextHeight * scale))"
}

label_has_text() {
  # shellcheck disable=SC2046 # the area is four numbers
  look columns $(label_text_area)
  [[ $LOOKED == *"#"* ]]
}

# --- the X server -------------------------------------------------------------------

# The same surroundings for both builds, whatever the caller's session holds.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_SCALE_FACTOR_ROUNDING_POLICY QT_ENABLE_HIGHDPI_SCALING
unset QT_FONT_DPI QT_USE_PHYSICAL_DPI QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME LANGUAGE LC_ALL
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8

# start_xvfb SCALE: a private X server that only holders of a fresh cookie
# may use, a little larger than the window at that scale: every screenshot
# holds the whole screen, so that no window of the game escapes it. Xvfb
# picks a free display itself and writes its number to the pipe once it
# accepts clients. The screen reader comes with it.
screen_w=0 screen_h=0
start_xvfb() {
  local s=$1 dir
  screen_w=$(((BoardSide + 200) * s)) screen_h=$(((BoardSide + 200) * s))
  dir=$(mktemp -d "$work/xvfb.XXXXXX")
  start_private_x "$dir" "${screen_w}x${screen_h}"
  looker_log="$dir/looker.log"
  coproc looker { exec "$python" -S -u "$work/looker.py" 2>"$looker_log"; }
  # Once the reader has read the screen, the server takes clients.
  look hash 0 0 1 1
}

stop_xvfb() {
  stop_processes
  wait ${looker_PID:+"$looker_PID"} "$xvfb_pid" 2>/dev/null || true
  looker_PID="" xvfb_pid=""
}

# --- one run of the game -----------------------------------------------------------

# The running game: its folder, its scale and main window, and where its
# board and a resting place for the pointer are on the screen (device pixels).
run_dir="" scale=1 win=""
win_x=0 win_y=0 win_h=0 board_x=0 board_y=0 board_px=0 park_x=0 park_y=0

visible_windows() {
  xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null || true
}

find_main_window() {
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended at its start: $(tail -n 5 "$run_dir/game.log")"
  win=$(visible_windows | head -n 1)
  [ -n "$win" ]
}

# A box, such as the one telling of the win, is open over the main window.
box_is_open() { (($(visible_windows | wc -l) > 1)); }
box_is_closed() { (($(visible_windows | wc -l) == 1)); }

# launch EXE SCALE [SAVE-DIR]: starts EXE from a folder of its own (it keeps
# its data beside itself there) with a home of its own, and the saved game
# in SAVE-DIR to resume.
launch() {
  local exe=$1 s=$2 save=${3:-}
  scale=$s
  run_dir=$(mktemp -d "$work/run.XXXXXX")
  mkdir -p "$run_dir/game" "$run_dir/home"
  mkdir -m 0700 "$run_dir/xdg"
  cp "$exe" "$run_dir/game/"
  cp "$picture" "$run_dir/game/picture.png"
  if [ -d "$(dirname "$exe")/languages" ]; then cp -r "$(dirname "$exe")/languages" "$run_dir/game/"; fi
  if [ -n "$save" ]; then cp "$save/saved-game.txt" "$save/saved-game.png" "$run_dir/game/"; fi
  # Off the window until it is there, so nothing of it starts out hovered.
  xdotool mousemove $((screen_w - 1)) $((screen_h - 1))
  (
    cd "$run_dir/game"
    HOME="$run_dir/home" XDG_RUNTIME_DIR="$run_dir/xdg" QT_SCALE_FACTOR="$s" exec "./$(basename "$exe")"
  ) >"$run_dir/game.log" 2>&1 &
  game_pid=$!
  look watch "$game_pid"
  wait_for 60 find_main_window || fail "the main window never appeared"
  geometry "$win" || fail "the main window went away"
  ((WIDTH == BoardSide * s)) || fail "the window is $WIDTH pixels wide, not $((BoardSide * s))"
  win_x=$X win_y=$Y win_h=$HEIGHT
  board_px=$((BoardSide * s))
  board_x=$X
  board_y=$((Y + HEIGHT - (StatusBarHeight + BoardSide) * s))
  # The empty end of the top bar: nothing there answers the pointer, and the
  # box that tells of the win never opens under it.
  park_x=$((X + WIDTH - 20 * s)) park_y=$((board_y - TopBarHeight * s / 2))
  xdotool mousemove "$park_x" "$park_y"
  # Without a window manager nobody hands a new window the keyboard; where
  # it goes otherwise depends on the window closed before.
  timeout 30 xdotool windowfocus --sync "$win" || fail "the main window did not take the keyboard"
}

# Game > Exit, as a player leaves; the program must end cleanly.
exit_game() {
  local s=$scale count status=0
  look watch 0
  count=$(visible_windows | wc -l)
  menu_is_open() { (($(visible_windows | wc -l) > count)); }
  xdotool mousemove $((win_x + 25 * s)) $((win_y + 10 * s)) click 1
  wait_for 30 menu_is_open || fail "the Game menu did not open"
  xdotool key Up Return
  game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }
  wait_for 30 game_ended || fail "Game > Exit did not end the program"
  wait "$game_pid" || status=$?
  game_pid=""
  ((status == 0)) || fail "the game exited with status $status: $(tail -n 5 "$run_dir/game.log")"
}

# seed DIR SCALE: a game of Columns x Rows dealt by the old build and left
# unplayed, saved into DIR. Deals are random: only a saved game lets both
# builds play the same one.
seed() {
  local dir=$1 s=$2
  who="dealing the game at ${s}x"
  launch "$old_copy" "$s"
  local start_x=$((board_x + (StartButtonLeft + StartButtonWidth / 2) * s))
  local start_y=$((board_y - TopBarHeight * s / 2))
  # Start Game is enabled with the picture; the label stays empty until a
  # game is dealt.
  wait_for 30 board_shows_picture || fail "the picture never showed"
  xdotool mousemove "$start_x" "$start_y" click 1 mousemove "$park_x" "$park_y"
  wait_for 30 label_has_text || fail "Start Game dealt no game"
  # The dealt board has the keyboard; three Tabs on (past Start Game and
  # Load Picture...) is Columns, then Rows.
  xdotool key Tab Tab Tab ctrl+a "$Columns" Tab ctrl+a "$Rows"
  xdotool mousemove "$start_x" "$start_y" click 1 mousemove "$park_x" "$park_y"
  exit_game
  grep -qx "board $Columns $Rows" "$run_dir/game/saved-game.txt" 2>/dev/null ||
    fail "no $Columns x $Rows game was saved: $(cat "$run_dir/game/saved-game.txt" 2>/dev/null)"
  mkdir -p "$dir"
  cp "$run_dir/game/saved-game.txt" "$run_dir/game/saved-game.png" "$dir/"
}

# swaps SAVED-GAME-TXT: the swaps that solve that game, one "c1 r1 c2 r2" a
# line: each cell in turn whose part is not home takes it from the cell that
# holds it. The homes line lists the part in each cell, column by column.
swaps() {
  awk '
    $1 == "board" { rows = $3 }
    $1 == "homes" {
      cells = NF - 1
      for (n = 0; n < cells; n++) {
        cell[n] = int(n / rows) "," n % rows
        part[cell[n]] = $(n + 2)
      }
    }
    END {
      for (n = 0; n < cells; n++) {
        here = cell[n]
        if (part[here] == here) continue
        for (m = n + 1; m < cells && part[cell[m]] != here; m++) { }
        print here, cell[m]
        part[cell[m]] = part[here]
        part[here] = here
      }
    }' "$1" | tr ',' ' '
}

# shot NAME: the whole screen as the next screenshot of this game, with its
# masked copy and the fingerprint of its moves (see "comparing").
shots_dir="" masked_dir="" shot_count=0
shot() {
  local s=$scale name
  shot_count=$((shot_count + 1))
  name=$(printf '%02d-%s' "$shot_count" "$1")
  # shellcheck disable=SC2046 # the area is four numbers
  look shot "$shots_dir/$name.png" "$masked_dir/$name.ppm" "$masked_dir/$name.moves" \
    "$win_x" $((win_y + win_h - StatusBarHeight * s)) $((StatusCellWidth * s)) $((StatusBarHeight * s)) \
    $(label_text_area) $((3 * s))
}

# shot_at_rest NAME [NOT]: once the board is at rest (and, given NOT,
# differs from that fingerprint), the next screenshot. A board still at rest
# after the shot shows that the game did not merely stall mid-glide.
shot_at_rest() {
  for _ in 1 2 3; do
    settle_board "${2:-}" || fail "the board never came to rest before $1"
    shot "$1"
    board_hash
    [ "$LOOKED" != "$HASH" ] || return 0
    echo "compare-screens: $who: the board moved after $1 was taken; taking it again" >&2
    shot_count=$((shot_count - 1))
  done
  fail "the board never stayed at rest for $1"
}

# play EXE OUT SCALE SAVE-DIR MODE: resumes the saved game and plays it to
# the win with the mouse or with the keyboard (MODE), taking the screen at
# the same points every time into OUT.
play() {
  local exe=$1 s=$3 save=$4 mode=$5
  shots_dir=$2 masked_dir="$work/masked/${2#"$outdir"/}"
  mkdir -p "$shots_dir" "$masked_dir"
  launch "$exe" "$s" "$save"
  echo "$win_x $win_y $win_h" >"$masked_dir/geometry"
  xdotool getwindowname "$win" >"$masked_dir/title"
  shot_count=0
  wait_for 30 board_shows_picture || fail "the saved game never showed"
  shot_at_rest start

  local focus_c=0 focus_r=0
  # key_pick COLUMN ROW: the mark to that cell, then Space. The mark starts
  # on the top left cell.
  key_pick() {
    local keys=()
    while ((focus_c < $1)); do keys+=(Right) && focus_c=$((focus_c + 1)); done
    while ((focus_c > $1)); do keys+=(Left) && focus_c=$((focus_c - 1)); done
    while ((focus_r < $2)); do keys+=(Down) && focus_r=$((focus_r + 1)); done
    while ((focus_r > $2)); do keys+=(Up) && focus_r=$((focus_r - 1)); done
    xdotool key "${keys[@]}" space
  }
  click_cell() {
    xdotool mousemove $((board_x + (2 * $1 + 1) * board_px / (2 * Columns))) \
      $((board_y + (2 * $2 + 1) * board_px / (2 * Rows))) click 1 mousemove "$park_x" "$park_y"
  }
  pick() {
    if [ "$mode" = mouse ]; then click_cell "$@"; else key_pick "$@"; fi
  }

  local before
  if [ "$mode" = keys ]; then
    # Tab until the board has the keyboard: the one Tab that changes the
    # board shows its mark. How many it takes is part of what a player sees.
    local tabs=0
    before=$HASH
    while ((tabs < 8)); do
      xdotool key Tab
      tabs=$((tabs + 1))
      if look changed "$board_x" "$board_y" "$board_px" "$board_px" "$before" 1; then break; fi
    done
    ((tabs < 8)) || fail "$tabs Tabs never brought the keyboard to the board"
    echo "$tabs" >"$masked_dir/tabs"
    shot_at_rest board-focus
  fi

  local all n=0 count c1 r1 c2 r2
  all=$(swaps "$save/saved-game.txt")
  count=$(wc -l <<<"$all")
  while read -r c1 r1 c2 r2; do
    n=$((n + 1))
    pick "$c1" "$r1"
    # The first pick on its own: the red frame before any glide.
    if ((n == 1)); then shot_at_rest first-pick "$HASH"; fi
    board_hash
    before=$LOOKED
    pick "$c2" "$r2"
    # The last glide ends in the box that tells of the win.
    if ((n < count)); then shot_at_rest "glide-$n" "$before"; fi
  done <<<"$all"

  wait_for 30 box_is_open || fail "no box told of the win"
  settle_screen || fail "the screen never came to rest"
  shot win-box
  xdotool key Return
  wait_for 30 box_is_closed || fail "Enter did not close the box"
  settle_screen || fail "the screen never came to rest"
  shot after-win
  exit_game
}

# play_build BUILD EXE SCALE: both games of one build, each on an X server
# of its own, so that a game that fails leaves the next one to be played.
play_build() {
  local build=$1 exe=$2 s=$3 mode status=0
  for mode in mouse keys; do
    (
      trap stop_processes EXIT
      who="$build build, ${s}x, $mode"
      start_xvfb "$s"
      play "$exe" "$outdir/${s}x/$mode/$build" "$s" "$outdir/${s}x/seed" "$mode"
    ) || status=1
  done
  return "$status"
}

# --- comparing ------------------------------------------------------------------------

# The status label reads "Moves: 3 (17 sec)". The seconds count whatever time
# the machine took between picks, so two faithful builds differ there: the
# label's cell is blacked out in both screenshots before they are compared
# (the masked copies). Its moves are compared on their own: the label's
# pixels up to its third word, where the seconds begin, must be the same in
# both (the .moves fingerprints).

failures=0
report="$outdir/report.txt"
row() {
  printf '%-22s %-6s %16s  %s\n' "$@" | tee -a "$report"
}

# compare_games DIR SCALE: every screenshot of DIR/old against DIR/new.
compare_games() {
  local dir=$1 s=$2 masked mode name pixels moves what
  masked="$work/masked/${dir#"$outdir"/}"
  mode=$(basename "$dir")
  for name in $( (cd "$dir" && ls old/*.png new/*.png 2>/dev/null) | xargs -n 1 basename | sort -u); do
    name=${name%.png}
    if ! [ -f "$dir/old/$name.png" ] || ! [ -f "$dir/new/$name.png" ]; then
      row "$mode $name" "${s}x" "missing" "-"
      failures=$((failures + 1))
      continue
    fi
    pixels=$(nice -n 10 compare -metric AE "$masked/old/$name.ppm" "$masked/new/$name.ppm" null: 2>&1) || true
    if [[ $pixels =~ ^[0-9.e+]+$ ]]; then
      pixels=$(awk -v n="$pixels" 'BEGIN { printf "%d", n }')
    else
      pixels="error: $pixels"
    fi
    if [ "$pixels" != 0 ]; then
      mkdir -p "$dir/diff"
      nice -n 10 compare "$masked/old/$name.ppm" "$masked/new/$name.ppm" "$dir/diff/$name.png" 2>/dev/null || true
    fi
    moves=differs
    if cmp -s "$masked/old/$name.moves" "$masked/new/$name.moves"; then moves=same; fi
    row "$mode $name" "${s}x" "$pixels" "$moves"
    if [ "$pixels" != 0 ] || [ "$moves" != same ]; then failures=$((failures + 1)); fi
  done
  for what in title tabs; do
    [ -f "$masked/old/$what" ] || continue
    if cmp -s "$masked/old/$what" "$masked/new/$what"; then
      row "$mode $what" "${s}x" "-" "same: $(cat "$masked/old/$what")"
    else
      row "$mode $what" "${s}x" "-" "differs: $(cat "$masked/old/$what") / $(cat "$masked/new/$what" 2>/dev/null)"
      failures=$((failures + 1))
    fi
  done
}

# --- the run ----------------------------------------------------------------------

# The two builds play at the same time. A game that could not be played to
# its end shows as missing screenshots below.
played=true
for s in 1 2; do
  rm -rf "${outdir:?}/${s}x"
  start_xvfb "$s"
  seed "$outdir/${s}x/seed" "$s"
  stop_xvfb
  play_build old "$old_copy" "$s" &
  old_worker=$!
  play_build new "$new_copy" "$s" &
  new_worker=$!
  wait "$old_worker" || played=false
  wait "$new_worker" || played=false
done

who="comparing"
{
  echo "old: $old_exe"
  echo "new: $new_exe"
} | tee "$report"
row step scale "differing pixels" "moves text"
for s in 1 2; do
  for mode in mouse keys; do
    compare_games "$outdir/${s}x/$mode" "$s"
  done
done
echo "screenshots and differences: $outdir" | tee -a "$report"
if ! $played; then
  echo "some games could not be played to their end (see the messages above the table)" | tee -a "$report"
fi
if ((failures > 0)); then
  echo "$failures of the checks above differ" | tee -a "$report"
fi
if ! $played || ((failures > 0)); then exit 1; fi
echo "every pair is identical" | tee -a "$report"
