#!/usr/bin/env bash
# Sets up everything that is missing, builds, and runs every test (C++ and Python) through CTest.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
ruva_install_packages
ruva_build -DRUVA_BUILD_TESTS=ON
cd "$RUVA_BUILD"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
