#!/usr/bin/env bash
# Start-up to the first mapped window, and peak memory of the idle program, for
# Ruva against IDLE and qtconsole, measured the same way in the same run under a
# private Xvfb display. Needs a built ruva (RUVA_BUILD, default build/), Xvfb,
# Debian's idle3 and python3-qtconsole (bench/run.sh installs them).
#   RUNS=7 bench/startup/run.sh
set -euo pipefail

# shellcheck source=display.sh
source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
IDLE_SECONDS="${IDLE_SECONDS:-3}"

names=(ruva idle qtconsole)
declare -A cmd=(
  [ruva]="$BUILD/ruva"
  [idle]="/usr/bin/idle"
  [qtconsole]="/usr/bin/python3 -m qtconsole"
)

measure() { # name -> "seconds kB"
  local name=$1 out
  mkdir -p "$WORK/home-$name"
  # shellcheck disable=SC2086
  out=$(HOME="$WORK/home-$name" XDG_CONFIG_HOME= XDG_DATA_HOME= \
        "$WORK/mapwait" -i "$IDLE_SECONDS" -t 60 ${cmd[$name]} 2>/dev/null) || { echo "fail fail"; return; }
  sed -E 's/map_seconds=([0-9.]+) peak_kb=([0-9]+)/\1 \2/' <<<"$out"
}

# One warm-up run each (first-run setup, disk cache), then interleaved runs.
for n in "${names[@]}"; do measure "$n" >/dev/null; done
declare -A times mems
for r in $(seq "$RUNS"); do
  for n in "${names[@]}"; do
    read -r t m < <(measure "$n")
    times[$n]+="$t "
    mems[$n]+="$m "
    echo "run $r $n: ${t} s, ${m} kB" >&2
  done
done

median() { tr ' ' '\n' | grep -v '^$' | grep -v fail | sort -g | awk '{a[NR]=$1} END {if (NR==0) print "nan"; else if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

idle_t=$(median <<<"${times[idle]}")
idle_m=$(median <<<"${mems[idle]}")
printf '| Program | Start-up to first mapped window (median of %s) | vs IDLE | Peak memory, idle (median) | vs IDLE |\n' "$RUNS"
printf '|---|---|---|---|---|\n'
for n in "${names[@]}"; do
  t=$(median <<<"${times[$n]}")
  m=$(median <<<"${mems[$n]}")
  awk -v n="$n" -v t="$t" -v m="$m" -v it="$idle_t" -v im="$idle_m" \
    'BEGIN {printf "| %s | %.3f s | %.2f | %.1f MB | %.2f |\n", n, t, t/it, m/1024, m/im}'
done
