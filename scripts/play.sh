#!/usr/bin/env bash
# Builds the game (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTILVARO_BENCHMARKS=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target tilvaro
exec ./build/tilvaro
