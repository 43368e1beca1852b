#!/usr/bin/env bash
# The whole window: start-up to the first mapped window and to the first shell prompt,
# memory of every process ten seconds after the start (against IDLE and Thonny, measured
# the same way in the same run), and closing with three shells and twenty open files.
# Each start has a private Xvfb display and a fresh home. Needs a built ruva
# (RUVA_BUILD, default build/), Xvfb, xdotool, Debian's idle3 and thonny (bench/run.sh
# installs them).
#   RUNS=5 bench/startup/run_window.sh     (ONLY_CLOSE=1: the closing part alone)
set -euo pipefail

# shellcheck source=display.sh
source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
PY="${PYTHON:-/usr/bin/python3}"

# A fresh home whose configuration has `n` shell configurations on $PY; the first
# one's start-up script leaves a marker file once its kernel has run it.
ruva_home() { # dir n
  local home=$1 n=$2 i
  mkdir -p "$home/.config/ruva"
  printf 'open(%s, "w").close()\n' "'$home/ready'" > "$home/ready.py"
  {
    echo "shellConfigs2 = list:"
    for i in $(seq "$n"); do
      printf "  dict:\n    name = 'Python %s'\n    exe = '%s'\n    gui = 'None'\n" "$i" "$PY"
      [ "$i" = 1 ] && printf "    startupScript = '%s'\n" "$home/ready.py"
    done
    # Keys for the second and third shell, so that a script can open them.
    echo "shortcuts2 = dict:"
    echo "  shell__create_shell_2_ = 'Ctrl+Shift+F6,'"
    echo "  shell__create_shell_3_ = 'Ctrl+Shift+F7,'"
  } > "$home/.config/ruva/config.nold"
}

# Every start has a fresh home but shares one cache folder, warmed by the first round, as a
# user's second start finds it (the kernel keeps its compiled modules there).
run_in_home() { # home command... (prints mapwait's line)
  local home=$1; shift
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$home" "$WORK/mapwait" "$@" 2>/dev/null ||
    echo "fail"
}

field() { sed -nE "s/.*$1=([0-9.-]+).*/\\1/p" <<<"$2"; }
median() { tr ' ' '\n' | grep -v '^$' | grep -v fail | sort -g | awk '{a[NR]=$1} END {if (NR==0) print "nan"; else if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

declare -A map ready rss
measure() { # name
  local name=$1 home out
  home="$WORK/home-$name-$RANDOM"
  mkdir -p "$home"
  case $name in
    ruva) ruva_home "$home" 1
          out=$(run_in_home "$home" -i 10 -r -t 60 -f "$home/ready" "$BUILD/ruva") ;;
    idle) out=$(run_in_home "$home" -i 10 -r -t 60 /usr/bin/idle) ;;
    thonny) # A configuration file skips its first-run questions, so its backend starts.
            mkdir -p "$home/.config/Thonny"
            printf '[general]\nlanguage = en_US\n' > "$home/.config/Thonny/configuration.ini"
            out=$(run_in_home "$home" -i 10 -r -t 60 /usr/bin/thonny) ;;
  esac
  map[$name]+="$(field map_seconds "$out") "
  ready[$name]+="$(field ready_seconds "$out") "
  rss[$name]+="$(field rss_kb "$out") "
  rm -rf "$home"
}

names=(ruva idle thonny)
if [ -z "${ONLY_CLOSE:-}" ]; then
for n in "${names[@]}"; do measure "$n"; done # warm-up
map=(); ready=(); rss=()
for r in $(seq "$RUNS"); do
  for n in "${names[@]}"; do
    measure "$n"
    echo "run $r $n done" >&2
  done
done

idle_t=$(median <<<"${map[idle]}")
thonny_m=$(median <<<"${rss[thonny]}")
printf '| Program | First mapped window (median of %s) | vs IDLE | First shell prompt | Memory of all processes at 10 s | vs Thonny |\n' "$RUNS"
printf '|---|---|---|---|---|---|\n'
for n in "${names[@]}"; do
  t=$(median <<<"${map[$n]}")
  m=$(median <<<"${rss[$n]}")
  p="-"
  [ "$n" = ruva ] && p="$(median <<<"${ready[$n]}") s"
  awk -v n="$n" -v t="$t" -v m="$m" -v it="$idle_t" -v tm="$thonny_m" -v p="$p" \
    'BEGIN {printf "| %s | %.3f s | %.2f | %s | %.1f MB | %.2f |\n", n, t, t/it, p, m/1024, m/tm}'
done
fi

# Closing: three shells at their prompt and twenty files, then Ctrl+Q; the time until
# the process has exited, and the kernels left over (there must be none).
close_times=""
left_total=0
for r in $(seq "$RUNS"); do
  home="$WORK/home-close-$r"
  ruva_home "$home" 3
  mkdir -p "$home/files"
  files=()
  for i in $(seq 20); do
    f="$home/files/f$i.py"
    for j in $(seq 200); do echo "x$j = $j  # line $j of file $i"; done > "$f"
    files+=("$f")
  done
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home" "$BUILD/ruva" "${files[@]}" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do [ -e "$home/ready" ] && break; sleep 0.05; done
  win=$(xdotool search --sync --pid "$pid" --onlyvisible --name Ruva | head -n1)
  xdotool windowfocus --sync "$win" key --window "$win" ctrl+shift+F6
  sleep 1.5
  xdotool key --window "$win" ctrl+shift+F7
  sleep 3
  kernels=$(pgrep -f "$ROOT/ruvakernel/start.py" | wc -l)
  [ "$kernels" = 3 ] || echo "close run $r: expected three kernels, found $kernels" >&2
  start=$(date +%s.%N)
  xdotool key --window "$win" ctrl+q
  while kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
  end=$(date +%s.%N)
  sleep 0.5
  left=$(pgrep -f "$ROOT/ruvakernel/start.py" | wc -l || true)
  left_total=$((left_total + left))
  close_times+="$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b-a}') "
  echo "close run $r: kernels before $kernels, after $left" >&2
done
printf '\nClose with three shells and twenty files (median of %s): %s s; kernel processes left: %s\n' \
  "$RUNS" "$(median <<<"$close_times")" "$left_total"
