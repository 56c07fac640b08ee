#!/usr/bin/env bash
# The real program's answers on the terminal where there is no display at
# all (no QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY): help and version
# answer, every refusal says why with the usage on stderr and ends with
# status 2, and a start that would need a window ends with status 1 and a
# sentence instead of Qt's abort.
#
#   e2e_commandline.sh PATH-TO-TILVARO
set -uo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE
failures=0

# expect STATUS STREAM TEXT -- ARGUMENTS...: the program, run with the
# arguments, ends with STATUS and writes TEXT to STREAM (out or err).
expect() {
  local status=$1 stream=$2 text=$3
  shift 4
  local got=0
  timeout 20 "$exe" "$@" >"$work/out" 2>"$work/err" || got=$?
  if [ "$got" -ne "$status" ] || ! grep -qF -- "$text" "$work/$stream"; then
    local line="$*"
    echo "FAIL: tilvaro ${line:0:60} ended with $got (want $status), $stream lacks '$text'" >&2
    sed 's/^/  out: /' "$work/out" >&2
    sed 's/^/  err: /' "$work/err" >&2
    failures=$((failures + 1))
  fi
}

long=$(printf 'a%.0s' $(seq 5000)).png
expect 0 out "Usage:" -- --help
expect 0 out "Tilvaro " -- --version
expect 2 err "unknown option --bogus" -- --bogus
expect 2 err "Usage:" -- --bogus
expect 2 err "unknown option --bogus" -- -platform xcb --bogus
expect 2 err "only one picture" -- a.png b.png
expect 2 err "an empty picture name" -- ""
expect 2 err "too long" -- "$long"
expect 1 err "no display" -- picture.png
expect 1 err "no display" --
[ "$failures" -eq 0 ] || exit 1
echo "every answer came without a display"
