#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure_packages.sh
kest_ensure_packages
kest_build Debug
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/debug --output-on-failure
