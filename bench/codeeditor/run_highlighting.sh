#!/usr/bin/env bash
# Runs the highlighting benchmark for every variant (one process each) and prints the medians
# of open, full highlighting and memory, and the typing figures, with the ratios against the
# plain QPlainTextEdit of the same run.
# Usage: bench/codeeditor/run_highlighting.sh BUILD_DIR [RUNS]
set -euo pipefail
# The baselines are benchmark-only Debian packages; the build picks them up when installed.
missing=()
for pkg in libkf5syntaxhighlighting-dev libqscintilla2-qt5-dev libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  echo "Installed ${missing[*]}: reconfigure the build directory so that it finds them." >&2
fi
build="${1:?build dir configured with -DRUVA_BUILD_BENCH=ON}"
runs="${2:-3}"
exe="$build/bench/codeeditor/codeeditor_bench_highlighting"
export QT_QPA_PLATFORM=offscreen
out="$(mktemp)"
for lines in 100000 0; do
  for r in $(seq "$runs"); do
    for v in plain ruva ksh qsci; do
      timeout 600 "$exe" "$v" "$lines" 2>/dev/null >> "$out" || true
    done
  done
done
for scenario in typing cascade; do
  for v in plain ruva ksh; do
    timeout 600 "$exe" "$v" 100000 "$scenario" 2>/dev/null | sed "s/^/scenario=$scenario /" >> "$out" || true
  done
done
python3 - "$out" <<'PY'
import sys, statistics
rows = [dict(kv.split("=", 1) for kv in line.split()) for line in open(sys.argv[1]) if line.strip()]
def med(variant, lines_key, field, scenario=None):
    vals = [float(r[field]) for r in rows if r["variant"] == variant and field in r
            and (r.get("scenario") == scenario) and (scenario or r["lines"] == lines_key)]
    return statistics.median(vals) if vals else None
for lines in sorted({r["lines"] for r in rows if "scenario" not in r}, key=int):
    print(f"lines={lines}")
    floor = {f: med("plain", lines, f) for f in ("open_first_paint_ms", "all_highlighted_ms", "memory_mib")}
    for v in ("plain", "ruva", "ksh", "qsci"):
        vals = {f: med(v, lines, f) for f in floor}
        if vals["open_first_paint_ms"] is None:
            continue
        print(f"  {v:6} open {vals['open_first_paint_ms']:8.1f} ms ({vals['open_first_paint_ms']/floor['open_first_paint_ms']:.2f}x)"
              f"  all {vals['all_highlighted_ms']:8.1f} ms ({vals['all_highlighted_ms']/floor['all_highlighted_ms']:.2f}x)"
              f"  memory {vals['memory_mib']:6.1f} MiB ({vals['memory_mib']/floor['memory_mib']:.2f}x)"
              f"  max idle turn {med(v, lines, 'max_idle_turn_ms'):.1f} ms")
for r in rows:
    if "scenario" in r:
        keys = [k for k in r if k.startswith(("open_quote", "close_quote"))]
        print(f"{r['scenario']} {r['variant']}: " + " ".join(f"{k}={r[k]}" for k in keys))
PY
rm -f "$out"
