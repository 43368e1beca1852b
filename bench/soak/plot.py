"""Plots a soak run's samples: memory and handles per cycle.

Usage: plot.py SOAK_CSV OUTPUT_PNG [WARMUP_CYCLES]
"""
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main(args):
    source, target = args[0], args[1]
    warmup = int(args[2]) if len(args) > 2 else 10
    with open(source, newline="") as f:
        rows = list(csv.DictReader(f))
    cycles = [int(r["cycle"]) for r in rows]

    def column(name, scale=1.0):
        return [float(r[name]) * scale for r in rows]

    fig, (mem, handles) = plt.subplots(2, 1, sharex=True, figsize=(7, 5), dpi=90)
    mem.plot(cycles, column("rss_kb", 1 / 1024), label="RSS")
    mem.plot(cycles, column("heap_total_kb", 1 / 1024), label="heap held")
    mem.plot(cycles, column("heap_kb", 1 / 1024), label="heap in use")
    mem.set_ylabel("MB")
    mem.set_ylim(bottom=0)
    handles.plot(cycles, column("fds"), label="open files")
    handles.plot(cycles, column("threads"), label="threads")
    handles.plot(cycles, column("sockets"), label="sockets")
    handles.set_ylabel("count")
    handles.set_ylim(bottom=0)
    handles.set_xlabel("cycle (one kernel restart each)")
    for ax in (mem, handles):
        ax.axvline(warmup, color="grey", linestyle=":", linewidth=1)
        ax.legend(loc="lower right", fontsize="small")
        ax.grid(alpha=0.3)
    last = rows[-1]
    mem.set_title(
        "Soak run: %s commands, %s MB printed, %s restarts, %s kills, %s files"
        % (last["commands"], round(float(last["megabytes"])), last["restarts"],
           last["kills"], last["files"]),
        fontsize="medium")
    fig.tight_layout()
    fig.savefig(target)


if __name__ == "__main__":
    main(sys.argv[1:])
