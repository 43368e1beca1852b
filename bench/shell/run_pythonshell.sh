#!/bin/sh
# The Python shell benchmarks with their baselines, interleaved. Usage: run_pythonshell.sh [BUILD]
set -e
BUILD=${1:-build-bench}
BIN="$BUILD/bench/bin/shell_bench_pythonshell"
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
for r in $(seq "$RUNS"); do
    pipe 1000000
    "$BIN" flood 1000000
    pipe 100000
    "$BIN" flood 100000 200000
    "$BIN" ready
done
