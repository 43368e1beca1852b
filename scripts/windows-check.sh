#!/usr/bin/env bash
# The Windows checks that run on Linux:
#  1. the messaging library and the settings notation, with their GoogleTest suites, cross
#     built with mingw-w64 and run under Wine (real TCP on the loopback);
#  2. every source under src/ compiled for Windows in syntax-only mode against the Qt 5
#     headers of this system (no Windows Qt is needed for that, nor could the result link).
# Installs what is missing (with sudo when not root). Exits non-zero when a check fails.
#
#   scripts/windows-check.sh [tests|syntax|all]     (default: all)
set -euo pipefail

RUVA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUVA_BUILD="${RUVA_BUILD:-$RUVA_ROOT/build}"
WIN_BUILD="${RUVA_WINDOWS_BUILD:-$RUVA_BUILD/windows}"
JOBS="${RUVA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
MODE="${1:-all}"
CXX_WIN=x86_64-w64-mingw32-g++-posix

# shellcheck source=setup.sh
source "$RUVA_ROOT/scripts/setup.sh"

WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 wine wine64 googletest qtbase5-dev libqt5svg5-dev
                  cmake ninja-build)

# --- 1. the layers without Qt, built for Windows and tested under Wine

run_tests() {
  echo "== Windows build of the messaging library and the settings notation"
  if [ ! -f "$WIN_BUILD/CMakeCache.txt" ]; then
    cmake -S "$RUVA_ROOT" -B "$WIN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$RUVA_ROOT/cmake/toolchain-mingw64.cmake" \
      -DRUVA_QT_FREE=ON -DRUVA_BUILD_TESTS=ON
  fi
  cmake --build "$WIN_BUILD" -j "$JOBS"

  echo "== Their tests under Wine"
  # A prefix of our own, made once; console programs need no display.
  export WINEPREFIX="$WIN_BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine wineboot --init >/dev/null 2>&1 || true
  fi
  local status=0
  (cd "$WIN_BUILD" && ctest --output-on-failure -j "$JOBS") || status=$?
  wineserver -k >/dev/null 2>&1 || true
  return $status
}

# --- 2. every source under src/ compiled for Windows, syntax only

syntax_check() {
  echo "== Syntax-only Windows compile of src/"
  local qt
  qt="$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt5*' | head -n 1)")"
  if [ ! -d "$qt/QtCore" ]; then
    echo "Qt 5 headers not found" >&2
    return 1
  fi
  local out="$WIN_BUILD/syntax"
  rm -rf "$out"
  mkdir -p "$out"
  local flags=(-std=c++17 -Wall -Wno-unused-parameter
               -D_WIN32_WINNT=0x0A00 -DWIN32_LEAN_AND_MEAN -DNOMINMAX -DUNICODE -D_UNICODE
               -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NETWORK_LIB -DQT_PRINTSUPPORT_LIB
               -I"$RUVA_ROOT/src" -isystem "$qt")
  local m
  for m in QtCore QtGui QtWidgets QtNetwork QtPrintSupport QtSvg; do
    flags+=(-isystem "$qt/$m")
  done
  # Files of another system's seam are left out: each system builds its own.
  (cd "$RUVA_ROOT" && find src -name '*.cpp' ! -name '*_posix.cpp' ! -name '*_linux.cpp' \
      ! -name '*_mac.cpp' ! -name '*_other.cpp' | sort) > "$out/sources"
  flags+=(-fsyntax-only)
  export CXX_WIN out RUVA_ROOT
  export FLAGS="${flags[*]}"
  # shellcheck disable=SC2016
  xargs -P "$JOBS" -I{} sh -c '
    log="$out/$(echo "{}" | tr / _).log"
    if ! (cd "$RUVA_ROOT" && $CXX_WIN $FLAGS "{}") >"$log" 2>&1; then
      echo "{}" >> "$out/failed"
    elif [ ! -s "$log" ]; then
      rm -f "$log"
    fi' < "$out/sources"
  local total
  total="$(wc -l < "$out/sources")"
  if [ -s "$out/failed" ]; then
    echo "Sources that do not compile for Windows ($(wc -l < "$out/failed") of $total):"
    sort "$out/failed" | while read -r f; do
      echo "--- $f"
      grep -m 5 "error" "$out/$(echo "$f" | tr / _).log" || true
    done
    return 1
  fi
  echo "All $total sources compile for Windows (syntax only)."
}

ruva_install_missing "${WINDOWS_PACKAGES[@]}"
start=$SECONDS
status=0
case "$MODE" in
  tests) run_tests || status=$? ;;
  syntax) syntax_check || status=$? ;;
  all)
    run_tests || status=$?
    syntax_check || status=$?
    ;;
  *) echo "usage: $0 [tests|syntax|all]" >&2; exit 2 ;;
esac
echo "windows-check: $MODE took $((SECONDS - start)) s"
exit $status
