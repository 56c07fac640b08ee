#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, AddressSanitizer and
# UBSan (in build-fuzz/), and runs each one after the other from its seed
# corpus, reporting how many inputs it ran and what it found.
#
#   bash scripts/fuzz.sh [seconds] [target ...]   each target for `seconds` (default 60)
#   bash scripts/fuzz.sh --check [target ...]      the test command's short run: every seed,
#                                                  then a fixed number of inputs from a fixed seed
#   KEEP_GOING=1 bash scripts/fuzz.sh 600          go on after a finding (libFuzzer's fork mode)
#   FUZZ_BUILD=<folder>                            build there instead of build-fuzz/
#
# New inputs that reach new code go to <build>/corpus/<target>/, findings
# to <build>/findings/; the seeds in tests/fuzz/corpus/ are never written.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${FUZZ_BUILD:-build-fuzz}

check=0
seconds=60
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
all=(updatereply scramble languagefile versionnote settingsfile savedgame bestresults recentpictures picture_png picture_jpg picture_gif picture_bmp)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

echo "== build (fuzz targets: clang, ASan + UBSan)"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DTILVARO_FUZZ=ON -DTILVARO_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target fuzzers

export QT_QPA_PLATFORM=offscreen
# The targets write each input to a scratch file: keep that in memory, in a
# folder of each run's own that goes with it (a target that stops on a
# finding, or a job that fork mode kills, cleans up nothing itself).
scratch_base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch_base=/dev/shm
fi
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

failed=()
for t in "${targets[@]}"; do
  exe=$build/fuzz/fuzz_$t
  seeds=tests/fuzz/corpus/$t
  [ -x "$exe" ] && [ -d "$seeds" ] || { echo "unknown fuzz target: $t" >&2; exit 2; }
  asan="detect_leaks=1"
  # A single input may take this long and, for a picture, allocate this much
  # at once before the run reports it.
  opts=(-timeout=10 -rss_limit_mb=2048)
  case $t in
    picture_*) opts+=(-malloc_limit_mb=300) ;;
    settingsfile)
      # QSettings decodes "@Variant(...)" values with QDataStream, which
      # reserves a list as long as the file claims before reading it. The
      # system's allocator refuses a reservation of that size and Qt goes
      # on; ASan's would stop the run instead. Let ASan answer as the
      # system does: memory really used still counts against -rss_limit_mb.
      asan="$asan:allocator_may_return_null=1"
      opts+=(-malloc_limit_mb=1048576)
      ;;
  esac
  [ -f tests/fuzz/dict/$t.dict ] && opts+=(-dict=tests/fuzz/dict/$t.dict)

  mkdir -p "$build/findings"
  scratch=$(mktemp -d "$scratch_base/tilvaro-fuzz.XXXXXX")
  if [ $check = 1 ]; then
    # A copy of the seeds as the corpus: the same inputs every time.
    work=$scratch/seeds
    mkdir "$work"
    cp "$seeds"/* "$work"/
    # Pictures decode far slower than text parses.
    count=1000
    [[ $t == picture_* ]] && count=300
    run=(-runs=$count -seed=1 "$work")
  else
    work=$build/corpus/$t
    mkdir -p "$work"
    run=(-max_total_time="$seconds" "$work" "$seeds")
    if [ "${KEEP_GOING:-0}" = 1 ]; then
      run=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 "${run[@]}")
    fi
  fi
  log=$build/findings/$t.log
  stamp=$build/findings/.$t.start
  touch "$stamp"
  start=$(date +%s)
  set +e
  TMPDIR=$scratch ASAN_OPTIONS="$asan" "$exe" "${opts[@]}" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" "${run[@]}" >"$log" 2>&1
  status=$?
  set -e
  rm -rf "$scratch"
  took=$(($(date +%s) - start))
  runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  # Each finding leaves its input as <target>-crash-, -oom- or -timeout-...
  found=$(find "$build/findings" -maxdepth 1 -name "$t-*" -newer "$stamp" | wc -l)
  printf '%-14s %10s inputs in %4ss, exit %s%s\n' "$t" "${runs:-0}" "$took" "$status" \
    "$([ "$found" -gt 0 ] && echo ", $found findings in $build/findings/")"
  if [ $status -ne 0 ] || [ "$found" -gt 0 ]; then
    failed+=("$t")
    grep -E -A3 '^(==[0-9]+== ?ERROR|SUMMARY: |broken promise:)' "$log" | head -20 >&2 || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
