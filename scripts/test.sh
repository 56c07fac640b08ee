#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: once
# as built for players (in build/), once under AddressSanitizer + UBSan (in
# build-asan/). Then the tests labelled "threads" once more under
# ThreadSanitizer (in build-tsan/), and every fuzz target over its seeds and a
# short fixed run (scripts/fuzz.sh --check, in build-fuzz/). Fails on any
# compiler warning in our own code, failing test, sanitizer report or
# fuzzing finding.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tilvaro-xdg.XXXXXX)}"
chmod 0700 "$XDG_RUNTIME_DIR"

echo "== format check"
if command -v clang-format >/dev/null; then
  files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench -name '*.cpp' -o -name '*.h')
  # shellcheck disable=SC2086
  clang-format --dry-run --Werror $files
fi

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DTILVARO_WERROR=ON >/dev/null
cmake --build build --parallel "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300

echo "== build (sanitizers)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTILVARO_SANITIZE=ON -DTILVARO_WERROR=ON >/dev/null
cmake --build build-asan --parallel "$jobs"
echo "== tests (sanitizers)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 600

echo "== build (ThreadSanitizer: the tests labelled threads)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DTILVARO_TSAN=ON -DTILVARO_WERROR=ON \
  >/dev/null
# Every test that starts threads carries the label (THREADS in
# tilvaro_add_test); each test is named after its executable.
mapfile -t tsan_tests < <(ctest --test-dir build-tsan -N -L '^threads$' | sed -n 's/^ *Test *#[0-9]*: *//p')
if ((${#tsan_tests[@]} == 0)); then
  echo "no test is labelled threads" >&2
  exit 1
fi
echo "${#tsan_tests[@]} tests: ${tsan_tests[*]}"
cmake --build build-tsan --parallel "$jobs" --target "${tsan_tests[@]}" quitduringcheck
echo "== tests (ThreadSanitizer)"
# Qt is not instrumented, so races are judged on our own code's accesses:
# ignore_noninstrumented_modules leaves out what Qt's own frees and copies
# look like from inside Qt, where TSan cannot see Qt's locks. die_after_fork=0:
# the test server starts openssl through QProcess while threads run, and the
# child only calls exec.
export TSAN_OPTIONS="ignore_noninstrumented_modules=1:die_after_fork=0"
ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout 600 -L '^threads$'

echo "== fuzz targets (seeds and a short fixed run)"
bash scripts/fuzz.sh --check
