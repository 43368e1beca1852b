#!/usr/bin/env bash
# Installs the baselines (ipykernel, jupyter-client) when missing, then runs the kernel
# benchmarks. Figures go to standard output; copy them into bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/../.."
missing=()
for pkg in python3-ipykernel python3-jupyter-client; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 bench/kernel/bench_kernel.py "$@"
