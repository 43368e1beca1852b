#!/bin/sh
# regress.sh FUZZER CORPUS SECONDS: runs a fuzz target on its corpus and then for SECONDS
# on fresh inputs, as a regression check. New inputs and crash files go to a scratch
# folder; a crash fails the run with the input's bytes in the output.
set -u
fuzzer=$1
corpus=$2
seconds=$3
if [ ! -x "$fuzzer" ]; then
  echo "missing fuzz target $fuzzer" >&2
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/new"
set -- "$scratch/new"
[ -d "$corpus" ] && set -- "$@" "$corpus"
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$scratch/" "$@"
rc=$?
for f in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
  [ -f "$f" ] || continue
  echo "input of the failure ($(basename "$f")):"
  od -c "$f" | head -40
done
exit $rc
