#!/usr/bin/env bash
# Builds and runs the remote kernel benchmark: local and ssh figures from one run.
# Usage: bench/remote/run.sh [build-folder] (a folder configured with the tests and benchmarks)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build-bench}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUVA_BUILD_BENCH=ON \
        -DRUVA_BUILD_TESTS=ON > /dev/null
fi
cmake --build "$build" -j2 --target remote_bench
QT_QPA_PLATFORM=offscreen "$build/bench/remote/remote_bench"
