#!/bin/sh
# The Python shell benchmarks with their baselines, interleaved.
# Usage: run_pythonshell.sh [BUILD] [EARLIER]
# EARLIER, when given, is the shell_bench_pythonshell binary of an earlier version, run
# interleaved with this one (before and after a change, on the same load).
set -e
BUILD=${1:-build-bench}
BIN="$BUILD/bench/bin/shell_bench_pythonshell"
EARLIER=${2:-}
RUNS=${RUNS:-3}
# The same interpreter as the kernel, block-buffered as a pipe normally is.
unset PYTHONUNBUFFERED
pipe() { # python3 printing N lines into a pipe, wall time in ms
    /usr/bin/python3 - "$1" <<'PY'
import subprocess, sys, time
n = int(sys.argv[1])
t = time.perf_counter()
p = subprocess.Popen(["/usr/bin/python3", "-c", "for i in range(%d): print(i)" % n],
                     stdout=subprocess.PIPE)
while p.stdout.read(1 << 16):
    pass
p.wait()
print("pipe %d lines: %.1f ms" % (n, (time.perf_counter() - t) * 1000))
PY
}
run() { # the benchmark, then the earlier version with the same arguments
    echo "now:     $("$BIN" "$@" 2>/dev/null | grep -v theme)"
    if [ -n "$EARLIER" ]; then
        echo "earlier: $("$EARLIER" "$@" 2>/dev/null | grep -v theme)"
    fi
}
for r in $(seq "$RUNS"); do
    echo "round $r, $(uptime)"
    pipe 1000000
    run flood 1000000
    pipe 100000
    run flood 100000 200000
    run ready
done
