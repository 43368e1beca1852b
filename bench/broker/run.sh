#!/usr/bin/env bash
# Builds and runs the end-to-end broker benchmark, then the direct kernel benchmark (which also
# measures ipykernel through jupyter-client and plain python3) in the same session, so the
# relay's cost and the peer ratio come from one run. Usage: bench/broker/run.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build-bench}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUVA_BUILD_BENCH=ON \
        -DRUVA_BUILD_TESTS=OFF > /dev/null
fi
cmake --build "$build" -j2 --target broker_bench
echo "== through the broker"
QT_QPA_PLATFORM=offscreen "$build/bench/broker/broker_bench"
echo "== direct kernel and peers"
bench/kernel/run.sh
