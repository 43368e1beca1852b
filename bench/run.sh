#!/usr/bin/env bash
# Runs the benchmarks by hand: installs the extra Debian packages they need (the
# peers used as baselines), builds into build-bench/ (Release), runs every
# benchmark binary, then every scripted benchmark bench/*/run.sh.
# Extra arguments go to each binary (for example --benchmark_filter=Kel).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=../scripts/setup.sh
source "$root/scripts/setup.sh"
RUVA_PACKAGES+=(idle3 python3-qtconsole python3-ipykernel xvfb libx11-dev)
ruva_install_packages

build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DRUVA_BUILD_BENCH=ON -DRUVA_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j2
status=0
for bin in "$build"/bench/bin/*; do
  [ -x "$bin" ] && [ -f "$bin" ] || continue
  echo "== $(basename "$bin")"
  QT_QPA_PLATFORM=offscreen "$bin" "$@" || status=1
done
for script in "$root"/bench/*/run.sh; do
  echo "== ${script#"$root"/}"
  RUVA_BUILD="$build" "$script" || status=1
done
exit $status
