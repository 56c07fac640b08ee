# Shell helpers for scripts that drive the game on an X server; source it.
# Nothing here waits a fixed time: every wait polls and gives up at a
# deadline, which only a failing run ever reaches.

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
