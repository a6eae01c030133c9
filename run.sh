#!/usr/bin/env bash
# Installs what is missing, builds the app and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure_packages.sh
kest_ensure_packages
kest_build Release tarn-kest
exec build/release/tarn-kest
