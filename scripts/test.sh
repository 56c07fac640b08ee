#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: once
# as built for players (in build/), once under AddressSanitizer + UBSan (in
# build-asan/). Fails on any compiler warning in our own code, failing test or
# sanitizer report.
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
