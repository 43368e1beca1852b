#!/usr/bin/env bash
# Sets up everything that is missing, builds, and starts the IDE with the given arguments.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
ruva_install_packages
ruva_build
exec "$RUVA_BUILD/ruva" "$@"
