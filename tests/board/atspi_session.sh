#!/usr/bin/env bash
# Runs a window test on a virtual X server with a session bus and an
# assistive-technology bus of its own, where Qt's accessibility is active as
# under a screen reader, so the test sees the events a screen reader gets.
#
#   atspi_session.sh BUS-LAUNCHER TEST-EXECUTABLE [TEST-FUNCTION...]
#
# BUS-LAUNCHER is at-spi2-core's at-spi-bus-launcher.
set -euo pipefail

launcher=$1
shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/xdg" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
export HOME="$work/home" && mkdir -p "$HOME"

# Inside the session: the bus launcher first, then the test once the bus has
# its name (polled, never a fixed wait).
inside='
launcher=$1
shift
"$launcher" &
launcher_pid=$!
trap "kill $launcher_pid 2>/dev/null || true" EXIT
deadline=$((SECONDS + 20))
until dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"; do
  ((SECONDS < deadline)) || { echo "the assistive-technology bus did not start" >&2; exit 1; }
  sleep 0.05
done
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
'
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c "$inside" atspi "$launcher" "$@"
