#!/usr/bin/env bash
# Runs the benchmarks by hand: installs the extra Debian packages they need
# (bench/packages.txt: Google Benchmark and the peers used as baselines), builds
# into build-bench/ (Release), runs every benchmark binary, then every scripted
# benchmark bench/*/run.sh. Extra arguments go to each binary (for example
# --benchmark_filter=Kel). The soak run's full day (bench/soak/run.sh, about 50
# minutes) runs only with RUVA_BENCH_SOAK=1.
set -euo pipefail
export RUVA_BUILD="$(cd "$(dirname "$0")/.." && pwd)/build-bench"
# shellcheck source=../scripts/setup.sh
source "$(dirname "$0")/../scripts/setup.sh"
while read -r pkg; do
  case "$pkg" in ''|'#'*) continue ;; esac
  RUVA_PACKAGES+=("$pkg")
done < "$RUVA_ROOT/bench/packages.txt"
ruva_install_packages
cmake -S "$RUVA_ROOT" -B "$RUVA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DRUVA_BUILD_BENCH=ON -DRUVA_BUILD_TESTS=OFF > /dev/null
cmake --build "$RUVA_BUILD" -j2
status=0
for bin in "$RUVA_BUILD"/bench/bin/*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  echo "== $(basename "$bin")"
  QT_QPA_PLATFORM=offscreen "$bin" "$@" || status=1
done
for script in "$RUVA_ROOT"/bench/*/run.sh; do
  [ -f "$script" ] || continue
  if [ "$script" = "$RUVA_ROOT/bench/soak/run.sh" ] && [ "${RUVA_BENCH_SOAK:-0}" != 1 ]; then
    echo "== ${script#"$RUVA_ROOT"/} left out (RUVA_BENCH_SOAK=1 runs the full day)"
    continue
  fi
  echo "== ${script#"$RUVA_ROOT"/}"
  "$script" || status=1
done
exit $status
