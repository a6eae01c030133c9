#!/usr/bin/env bash
# Installs what is missing, builds the app and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure_packages.sh
source tools/launch_environment.sh
kest_ensure_packages
kest_build Release tarn-kest
kest_launch_environment
exec build/release/tarn-kest
