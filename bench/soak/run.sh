#!/bin/sh
# The full soak run (a sped-up working day, see main.cpp) and its plot.
# Usage: run.sh [BUILD] [options for ruva_soak...]
# Writes the samples to BUILD/bench/soak/soak.csv and the plot to bench/soak/soak.png;
# copy the figures it prints into bench/RESULTS.md.
set -e
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD=${1:-$ROOT/build-bench}
[ $# -gt 0 ] && shift
CSV="$BUILD/bench/soak/soak.csv"
QT_QPA_PLATFORM=offscreen "$BUILD/bench/soak/ruva_soak" --csv "$CSV" "$@"
/usr/bin/python3 "$ROOT/bench/soak/plot.py" "$CSV" "$ROOT/bench/soak/soak.png"
