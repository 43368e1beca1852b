#!/usr/bin/env bash
# Runs the benchmarks by hand: installs their extra Debian packages (the peers
# used as baselines), builds Ruva, then runs every bench/*/run.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=../scripts/setup.sh
source "$ROOT/scripts/setup.sh"
RUVA_PACKAGES+=(idle3 python3-qtconsole python3-ipykernel xvfb libx11-dev)
ruva_install_packages
ruva_build
for script in "$ROOT"/bench/*/run.sh; do
  echo "== $script"
  "$script"
done
