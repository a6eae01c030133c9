#!/usr/bin/env bash
# Builds the release tree and runs the benchmarks, printing their BENCH lines.
#   ./bench.sh              every benchmark but the long ones (a few minutes)
#   ./bench.sh --long       every benchmark and figure, the long editing sessions and Qt's own
#                           import of a 1 MB post among them
#   ./bench.sh NAME…        only the benchmarks named (`preview` or `bench_preview`)
set -euo pipefail
cd "$(dirname "$0")"

# Benchmarks that type for many minutes to watch the memory over a long session; run by --long.
long_benches=(session)

with_long=false
named=()
for argument in "$@"; do
    case "$argument" in
    --long)
        with_long=true
        export KEST_BENCH_LONG=1
        ;;
    -*)
        echo "usage: $0 [--long] [NAME…]" >&2
        exit 2
        ;;
    *) named+=("bench_${argument#bench_}") ;;
    esac
done

is_long() {
    local long
    for long in "${long_benches[@]}"; do
        [ "$1" = "bench_$long" ] && return 0
    done
    return 1
}

if [ ${#named[@]} -eq 0 ]; then
    for source in bench/bench_*.cpp; do
        name=$(basename "$source" .cpp)
        if $with_long || ! is_long "$name"; then
            named+=("$name")
        fi
    done
fi

source tools/ensure_packages.sh
source tools/launch_environment.sh
kest_ensure_packages
kest_build Release "${named[@]}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
kest_launch_environment
for name in "${named[@]}"; do
    "build/release/bench/$name" | grep '^BENCH ' || echo "$name printed no figures" >&2
done
