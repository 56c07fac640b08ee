#!/usr/bin/env bash
# Builds the game (installing what is missing) into build-play/ and starts
# it. The test command builds into build/ and build-asan/, so neither run
# reconfigures the other's folder. No -Werror here: a warning that a newer
# compiler adds must not keep anybody from playing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTILVARO_BENCHMARKS=OFF >/dev/null
# The menu entry, the software-centre data and its screenshot too, so that
# `cmake --install build-play` has all it installs.
cmake --build build-play --parallel "$(nproc)" --target tilvaro tilvaro_desktop_data tilvaro_screenshot_picture
exec ./build-play/tilvaro
