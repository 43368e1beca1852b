"""Workspace refresh with big data: the kernel's time per refresh, the size of the reply and
the kernel's peak memory, against the kernel's plain variable listing (the `whos` command,
which formats every value with repr, as a naive variable view does).

Run by hand: bench/workspace/run.sh
"""

import os
import statistics
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, ROOT)
sys.path.insert(0, os.path.join(ROOT, "tests", "kernel"))

from kernelsession import KernelSession  # noqa: E402
from ruvakernel.tavik.channels.message_types import pack  # noqa: E402

REFRESHES = 20


def peak_kb(pid):
    with open("/proc/%i/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def namespace_code():
    try:
        import numpy  # noqa: F401
        big = "import numpy\nbig = numpy.zeros(125_000_000)  # 1 GB\n"
        label = "a 1 GB numpy array"
    except ImportError:
        big = "big = bytearray(100_000_000)\n"
        label = "a 100-million-item bytearray (numpy is not installed)"
    code = big + (
        "frames = [{'col%d' % j: list(range(100)) for j in range(10)} for i in range(100)]\n"
        "for i in range(1000):\n"
        "    globals()['v%d' % i] = (i, 'text %d' % i, [i, i + 1], {'k': i}, i / 3)[i % 5]\n"
        "\n"
        "del i\n")
    return code, label


def main():
    code, label = namespace_code()
    kernel = KernelSession()
    try:
        kernel.wait_ready()
        kernel.run(code, timeout=120)
        pid = kernel.process.pid
        kernel.call("workspace", {})  # the first call imports what it uses
        before = peak_kb(pid)
        elapsed, walls, sizes = [], [], []
        for _ in range(REFRESHES):
            t0 = time.perf_counter()
            reply = kernel.call("workspace", {}, timeout=30)
            walls.append(time.perf_counter() - t0)
            elapsed.append(reply["elapsed"])
            sizes.append(len(pack(reply)))
        after = peak_kb(pid)
        entries = len(reply["entries"])

        t0 = time.perf_counter()
        kernel.run("whos", timeout=600)
        whos_wall = time.perf_counter() - t0
        whos_peak = peak_kb(pid)
    finally:
        kernel.close()

    ms = lambda s: "%.2f ms" % (s * 1000)  # noqa: E731
    print("Namespace: %s, 100 dicts of 10 lists, 1,000 small variables (%i entries)"
          % (label, entries))
    print("workspace refresh, kernel time: min %s, median %s" % (
        ms(min(elapsed)), ms(statistics.median(elapsed))))
    print("workspace refresh, round trip: min %s, median %s" % (
        ms(min(walls)), ms(statistics.median(walls))))
    print("reply size: %.1f KB" % (max(sizes) / 1024))
    print("kernel peak memory growth over %i refreshes: %i KB (peak %i KB)" % (
        REFRESHES, after - before, after))
    print("baseline whos: %s wall, peak memory growth %i KB" % (ms(whos_wall),
                                                               whos_peak - after))
    print("ratio (median round trip / whos): %.4f" % (statistics.median(walls) / whos_wall))


if __name__ == "__main__":
    main()
