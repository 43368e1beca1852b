# Sourced by the start-up benchmarks: a work folder, the mapwait helper built into it, and
# a private Xvfb display (so that nothing else maps windows during a run), all removed on
# exit. Sets ROOT, BUILD, RUNS, WORK and DISPLAY.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${RUVA_BUILD:-$ROOT/build}"
RUNS="${RUNS:-5}"
WORK="$(mktemp -d)"
trap 'kill "${XVFB_PID:-0}" 2>/dev/null || true; rm -rf "$WORK"' EXIT

cc -O2 -o "$WORK/mapwait" "$ROOT/bench/startup/mapwait.c" -lX11

exec 3<> "$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$WORK/display")"
unset QT_QPA_PLATFORM RUVA_LOG
# Our own command-server port, so that a Ruva running elsewhere never takes our files.
export RUVA_SERVER_ADDRESS="localhost:$((20000 + RANDOM % 20000))"
