#!/usr/bin/env bash
# Builds the benchmarks into build-bench/ and runs every benchmark binary.
# Extra arguments go to each binary (for example --benchmark_filter=Kel).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DRUVA_BUILD_BENCH=ON -DRUVA_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j2
export QT_QPA_PLATFORM=offscreen
status=0
for bin in "$build"/bench/bin/*; do
  [ -x "$bin" ] && [ -f "$bin" ] || continue
  echo "== $(basename "$bin")"
  "$bin" "$@" || status=1
done
exit $status
