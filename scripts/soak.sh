#!/usr/bin/env bash
# Long play under AddressSanitizer, LeakSanitizer and UBSan: builds only the
# soak test (tests/app/tst_soak.cpp) in build-asan/ and plays seeded games to
# the win, through the model on every board size and a tenth as many through
# the real window (quits and resumes, loads and new games mid-glide). Prints
# the resident memory and the heap in use after each tenth of the games, and
# the time taken; exits non-zero on any failed check, sanitizer report, leak,
# or memory that grows after the first tenth (the warm-up).
#
#   bash scripts/soak.sh [games]            `games` through the model (default 1000)
#   TILVARO_SOAK_WINDOW_GAMES=n             through the window instead of games / 10
#   TILVARO_SOAK_SEED=n                     another first seed (each game takes the next)
#   SOAK_BUILD=<folder>                     build there instead of build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${SOAK_BUILD:-build-asan}

games=${1:-1000}
[[ "$games" =~ ^[0-9]+$ ]] || { echo "usage: bash scripts/soak.sh [games]" >&2; exit 2; }

echo "== build (soak test: ASan + UBSan)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTILVARO_SANITIZE=ON -DTILVARO_WERROR=ON \
  >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tst_soak

export QT_QPA_PLATFORM=offscreen
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tilvaro-soak.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$scratch/runtime}"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"
# ASan keeps freed blocks in a quarantine, 256 MB by default, so that a use
# after free finds poisoned memory. Over a long run the quarantine fills up
# and resident memory climbs by that much whether anything leaks or not, which
# would hide a real climb. 8 MB still holds the blocks freed during several
# glides, long enough for a stale pointer into a game or a tile to be caught.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:quarantine_size_mb=8"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export TILVARO_SOAK_GAMES=$games
# Qt Test stops a test function after 5 minutes by default; the whole run is one.
export QTEST_FUNCTION_TIMEOUT=$((6 * 3600 * 1000))

log=$build/soak.log
start=$(date +%s)
set +e
TMPDIR=$scratch "$build/tests/app/tst_soak" >"$log" 2>&1
status=$?
set -e
took=$(($(date +%s) - start))

grep -oE 'soak: .*' "$log" || true
echo "soak: exit $status after ${took}s (log in $log)"
if [ $status -ne 0 ]; then
  grep -E -A12 '^(FAIL!|QWARN  : .*in (model|window) game|==[0-9]+== ?ERROR|SUMMARY: |.*runtime error:)' "$log" \
    | head -60 >&2 || true
  exit 1
fi
