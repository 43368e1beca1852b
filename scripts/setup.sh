#!/usr/bin/env bash
# Shared setup of run.sh and test.sh: install the Debian packages that are
# missing, then configure and build into build/. Quick when all is present.
set -euo pipefail

RUVA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUVA_BUILD="${RUVA_BUILD:-$RUVA_ROOT/build}"

RUVA_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev libqt5svg5-dev qttools5-dev qttools5-dev-tools
  libgtest-dev
  python3 python3-pytest
  python3-hypothesis  # property tests of the messaging port's object encoding
  python3-tk python3-pyqt5 python3-matplotlib
  python3-pandas  # the workspace tests look at tables without running their code
  clang libclang-rt-14-dev
  xvfb xauth
  desktop-file-utils appstream
  file dpkg-dev  # the package test runs cpack's DEB generator, which needs both
  poppler-utils  # the PDF export tests read the PDFs they write
  openssh-server openssh-client  # the remote shell tests start their own sshd on a loopback port
)

# Installs those of the given Debian packages that are missing.
ruva_install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

ruva_install_packages() {
  ruva_install_missing "${RUVA_PACKAGES[@]}"
}

ruva_build() {
  local jobs
  jobs="$(nproc 2>/dev/null || echo 2)"
  if [ ! -f "$RUVA_BUILD/CMakeCache.txt" ]; then
    cmake -S "$RUVA_ROOT" -B "$RUVA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  elif [ $# -gt 0 ]; then
    cmake "$RUVA_BUILD" "$@"
  fi
  cmake --build "$RUVA_BUILD" -j "$jobs"
}
