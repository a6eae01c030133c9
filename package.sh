#!/usr/bin/env bash
# Installs what is missing, builds the app in the release tree and makes its Debian package there.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure_packages.sh
kest_ensure_packages
# Only what the package holds is built: cpack installs the built files, not the tests.
kest_build Release tarn-kest app_icons
rm -f build/release/tarn-kest_*.deb
(cd build/release && cpack -G DEB >/dev/null)
echo "Package: $(ls build/release/tarn-kest_*.deb)"
