# Shell helpers for scripts that drive the game on an X server; source it.
# Nothing here waits a fixed time: every wait polls and gives up at a
# deadline, which only a failing run ever reaches. The caller defines fail().

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds; fails once
# SECONDS have passed without success.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# geometry WINDOW: sets X, Y, WIDTH and HEIGHT of the window, in device
# pixels; fails when it is gone.
geometry() {
  local key value
  X="" Y="" WIDTH="" HEIGHT=""
  while IFS='=' read -r key value; do
    [[ $value =~ ^-?[0-9]+$ ]] || continue
    case $key in
      X) X=$value ;;
      Y) Y=$value ;;
      WIDTH) WIDTH=$value ;;
      HEIGHT) HEIGHT=$value ;;
    esac
  done < <(xdotool getwindowgeometry --shell "$1" 2>/dev/null)
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ]
}

# start_private_x FOLDER WIDTHxHEIGHT: a private X server that only holders
# of a fresh cookie may use, its files in FOLDER. Xvfb picks a free display
# itself and names it once it accepts clients, so no other server starting
# meanwhile can take it first. Sets xvfb_pid, XAUTHORITY and DISPLAY.
start_private_x() {
  local dir=$1 size=$2 cookie display=""
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  export XAUTHORITY="$dir/xauthority"
  : >"$XAUTHORITY"
  xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
  mkfifo "$dir/displayfd"
  Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 "${size}x24" \
    3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  read -r -t 60 display <"$dir/displayfd" || true
  [ -n "$display" ] || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
  xauth -q -f "$XAUTHORITY" add ":$display" . "$cookie"
  export DISPLAY=":$display"
}
