#!/usr/bin/env bash
# fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# Builds one fuzz target (clang, libFuzzer, ASan, UBSan) in build-fuzz/ and fuzzes it for
# SECONDS on its corpus. Inputs found in the run are kept in build-fuzz/work/TARGET; at the
# end those that add coverage are merged into fuzz/corpus/TARGET. A crash stops the run and
# leaves its input in build-fuzz/artifacts/. Targets: the names in fuzz/targets.cmake.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RUVA_FUZZ_BUILD:-$root/build-fuzz}"
clangxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$clangxx" ]; then
  echo "clang++ is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$clangxx" "${launcher[@]}"
fi
cmake --build "$build" --target "$target"

corpus="$root/fuzz/corpus/$target"
work="$build/work/$target"
mkdir -p "$corpus" "$work" "$build/artifacts"

rc=0
"$build/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$@" \
  "$work" "$corpus" || rc=$?

# Only inputs that add coverage join the committed corpus.
"$build/$target" -merge=1 -rss_limit_mb=2048 -timeout=10 "$@" "$corpus" "$work" \
  2>"$build/work/$target.merge.log" || true
echo "corpus $corpus: $(find "$corpus" -type f | wc -l) files, $(du -sb "$corpus" | cut -f1) bytes"
exit $rc
