#!/usr/bin/env bash
# Builds the release tree and runs every benchmark, printing their BENCH lines.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure_packages.sh
kest_ensure_packages
kest_build Release
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for bench in build/release/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    "$bench" | grep '^BENCH ' || echo "$bench printed no figures" >&2
done
