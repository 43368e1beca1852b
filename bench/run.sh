#!/usr/bin/env bash
# Installs the benchmarks' extra packages (bench/packages.txt), builds with the
# benchmarks into build-bench/ and runs every benchmark binary found there.
# Extra arguments go to each binary (for example --benchmark_filter=Kel).
set -euo pipefail
export RUVA_BUILD="$(cd "$(dirname "$0")/.." && pwd)/build-bench"
source "$(dirname "$0")/../scripts/setup.sh"
while read -r pkg; do
  case "$pkg" in ''|'#'*) continue ;; esac
  RUVA_PACKAGES+=("$pkg")
done < "$RUVA_ROOT/bench/packages.txt"
ruva_install_packages
cmake -S "$RUVA_ROOT" -B "$RUVA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DRUVA_BUILD_BENCH=ON -DRUVA_BUILD_TESTS=OFF > /dev/null
cmake --build "$RUVA_BUILD" -j2
export QT_QPA_PLATFORM=offscreen
status=0
for bin in "$RUVA_BUILD"/bench/bin/*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  echo "== $(basename "$bin")"
  "$bin" "$@" || status=1
done
exit $status
