#!/usr/bin/env bash
# The workspace refresh benchmark (kernel side only: no build needed). Figures go to standard
# output; copy them into bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/../.."
PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 bench/workspace/bench_workspace.py "$@"
