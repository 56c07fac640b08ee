#!/usr/bin/env bash
# Launch to first painted window under xvfb-run, for the game and for a bare
# Qt main window, and the game's resident memory two seconds after start.
#
#   bash bench/startup.sh [runs]           game against the bare window (default 10 runs each)
#   bash bench/startup.sh --probe [runs]   where the game's start-up goes, step by step
#
# Two seconds after start each program's memory is read in parts: all that
# is resident (rss_MiB), what belongs to no file (anon_MiB: the heap, the
# pictures, the threads' stacks), the threads, and the resident pages of the
# network libraries mapped in (net_MiB). The game runs with its update check
# on ("game", which asks a second after start) and off ("no-check"). Then
# bench/loadmemory loads twenty photos into the real window, with the game's
# process settings and without them, and prints the resident memory they
# leave.
#
# The window counts as painted when bench/firstpaint, polling the X server
# every 2 ms, sees a non-black pixel in it (see firstpaint.cpp). Runs of all
# programs alternate, after two warm-up rounds that are not counted, so that
# load from elsewhere on the machine hits them alike. Prints medians and the
# lowest and highest run.
#
# Environment: BUILD_DIR (default build-bench) is configured as Release and
# the programs are built there first; SKIP_BUILD=1 skips that. COMPARE_WITH
# names another build folder (an earlier version's) whose game runs in the
# same rounds as "other" and "other-no-check" (with --probe: its probe, as
# "other"). Nothing is
# started with a raised priority: on a busy machine, expect noise and use
# more runs.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--inner" ]; then
  # --inner RUNS CASES OUT: CASES holds "label<TAB>program args..." lines.
  runs=$2
  cases=$3
  out=$4
  poller=$5
  unset QT_QPA_PLATFORM
  mapfile -t lines <"$cases"
  for ((k = -2; k < runs; k++)); do
    for entry in "${lines[@]}"; do
      label=${entry%%$'\t'*}
      read -r -a cmd <<<"${entry#*$'\t'}"
      if result=$("$poller" -- "${cmd[@]}" 2>&1); then
        ((k < 0)) || echo "$label $(echo "$result" | tr '\n' ' ')" >>"$out"
      else
        echo "$label: not painted in time: $result" >&2
      fi
    done
  done
  exit 0
fi

mode=compare
if [ "${1:-}" = "--probe" ]; then
  mode=probe
  shift
fi
runs=${1:-10}
build=${BUILD_DIR:-build-bench}

if [ "${SKIP_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --parallel 2 --target tilvaro tilvaro_network_helper barewindow firstpaint startupprobe \
    loadmemory >/dev/null
fi
game=$(realpath "$build/tilvaro")
bare=$(realpath "$build/bench/barewindow")
poller=$(realpath "$build/bench/firstpaint")

tmp=$(mktemp -d /tmp/tilvaro-startup.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR="$tmp/xdg"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The game's settings and per-user files go to a folder of this session, not
# the user's own; the warm-up runs create them, as a first start would.
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
cases="$tmp/cases"
out="$tmp/runs.txt"
: >"$out"

if [ $mode = compare ]; then
  # The same game with update notices turned off in its own settings: no
  # update check, so what the check itself adds to the resident size shows.
  quiet="$tmp/quiet-config"
  settings="$quiet/Tambrix/ServiceModules/$(printf '%s' 'Tambrix - Tilvaro' | md5sum | cut -c1-32 | tr a-f A-F).ini"
  mkdir -p "$(dirname "$settings")"
  printf '[Settings]\nShowUpdate=0\n' >"$settings"
  printf '%s\t%s\n' game "$game" bare "$bare" no-check "env XDG_CONFIG_HOME=$quiet $game" >"$cases"
  if [ -n "${COMPARE_WITH:-}" ]; then
    other=$(realpath "$COMPARE_WITH/tilvaro")
    printf '%s\t%s\n' other "$other" other-no-check "env XDG_CONFIG_HOME=$quiet $other" >>"$cases"
  fi
else
  # The probe runs the game's own start; the bare window runs alongside so
  # that its first paint, taken in the same rounds, stays the yardstick. It
  # runs from a folder of its own with what the game finds beside itself
  # (the start-up picture, the network helper, the languages), which is then
  # its data folder too, as the build folder is the game's.
  beside() { # beside NAME BUILD: a copy of BUILD's probe with the game's files
    mkdir -p "$tmp/$1"
    cp "$2/bench/startupprobe" "$2/picture.png" "$tmp/$1/"
    cp -r "$2/languages" "$tmp/$1/"
    for helper in tilvaro-network tilvaro-network.so; do
      if [ -e "$2/$helper" ]; then cp "$2/$helper" "$tmp/$1/"; fi
    done
    echo "$tmp/$1/startupprobe"
  }
  printf '%s\t%s\n' game "$(beside probe "$build")" bare "$bare" >"$cases"
  if [ -n "${COMPARE_WITH:-}" ]; then
    printf '%s\t%s\n' other "$(beside other-probe "$COMPARE_WITH")" >>"$cases"
  fi
fi

xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash "$0" --inner "$runs" "$cases" "$out" "$poller"

if [ $mode = compare ] && [ "$(find "$quiet" -name '*.ini' | wc -l)" != 1 ]; then
  echo "no-check: the game used another settings file; its figures include the update check" >&2
fi

summary='
function median(a, n,   b, i, j, t) {
  for (i = 1; i <= n; i++) b[i] = a[i]
  for (i = 2; i <= n; i++) { t = b[i]; for (j = i - 1; j >= 1 && b[j] > t; j--) b[j + 1] = b[j]; b[j + 1] = t }
  lo = b[1]; hi = b[n]
  return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
}
function add(label, metric, value) {
  if (!((label, metric) in n)) n[label, metric] = 0
  vals[label, metric, ++n[label, metric]] = value + 0
}
function part(key, i,   p) { split(v[key], p, "/"); return p[i] + 0 }
{
  label = $1
  if (!(label in seen)) { seen[label] = 1; labels[++nl] = label }
  split("", v)
  for (i = 2; i <= NF; i++) { eq = index($i, "="); if (eq) v[substr($i, 1, eq - 1)] = substr($i, eq + 1) }
  add(label, "painted_ms", v["painted_ms"]); add(label, "mapped_ms", v["mapped_ms"])
  add(label, "rss_MiB", v["rss_kib"] / 1024)
  if ("heap_kib" in v) add(label, "heap_MiB", v["heap_kib"] / 1024)
  if ("anon_kib" in v) {
    add(label, "anon_MiB", v["anon_kib"] / 1024); add(label, "threads", v["threads"]); add(label, "net_MiB", v["net_kib"] / 1024)
  }
  if ("main" in v) {
    add(label, "launch_to_main", part("main", 1))
    add(label, "qapplication", part("application", 1) - part("main", 1))
    add(label, "style_and_font", part("style", 1) - part("application", 1))
    add(label, "identity_language", part("language", 1) - part("style", 1))
    add(label, "window_ctor", part("constructed", 1) - part("language", 1))
    add(label, "window_ctor_cpu", part("constructed", 2) - part("language", 2))
    add(label, "show_to_painted", part("painted", 1) - part("constructed", 1))
    add(label, "show_to_painted_cpu", part("painted", 2) - part("constructed", 2))
    add(label, "painted_in_process", part("painted", 1))
    add(label, "cpu_until_painted", part("painted", 2))
  }
}
function row(metric,   l, k, a, m) {
  printf "%-20s", metric
  for (l = 1; l <= nl; l++) {
    if (!n[labels[l], metric]) { printf " %-21s", "-"; continue }
    for (k = 1; k <= n[labels[l], metric]; k++) a[k] = vals[labels[l], metric, k]
    m = median(a, n[labels[l], metric])
    med[labels[l], metric] = m
    printf " %7.1f (%5.1f-%5.1f)", m, lo, hi
  }
  printf "\n"
}
END {
  printf "%-20s", "median (low-high)"
  for (l = 1; l <= nl; l++) printf " %-21s", labels[l] " [" n[labels[l], "painted_ms"] "]"
  printf "\n"
  split(metrics, ms, " ")
  for (i = 1; i in ms; i++) row(ms[i])
  if (verdict) {
    ratio = med["game", "painted_ms"] / med["bare", "painted_ms"]; mib = med["game", "rss_MiB"]
    printf "game / bare window, first paint: %.2fx (target at most 1.05x: %s)\n", ratio, ratio <= 1.05 ? "met" : "MISSED"
    printf "game resident after 2 s: %.1f MiB (target at most 40 MiB: %s)\n", mib, mib <= 40 ? "met" : "MISSED"
  }
}'

if [ $mode = compare ]; then
  awk -v verdict=1 -v metrics="mapped_ms painted_ms rss_MiB anon_MiB threads net_MiB" "$summary" "$out"
  echo "twenty photos loaded into the real window (bench/loadmemory, under an Xvfb of the same size):"
  for settings in "" --plain-process; do
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb \
      "$(realpath "$build/bench/loadmemory")" $settings 2>/dev/null | grep -E '^(game|plain)' | grep 'after the first'
  done
else
  awk -v verdict=1 -v metrics="launch_to_main qapplication style_and_font identity_language window_ctor window_ctor_cpu show_to_painted show_to_painted_cpu painted_in_process cpu_until_painted painted_ms rss_MiB heap_MiB anon_MiB threads" "$summary" "$out"
  echo "times in ms (wall clock unless _cpu: CPU time of the process); painted_ms as the poller saw it"
fi
if [ -n "${KEEP_RUNS:-}" ]; then cp "$out" "$KEEP_RUNS"; fi
