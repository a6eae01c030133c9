#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need, when any is missing.
# Sourced by run.sh, test.sh, bench.sh and package.sh; quick when everything is there.
set -euo pipefail

KEST_PACKAGES=(
    g++ cmake ninja-build pkgconf
    qt6-base-dev libgl-dev qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n
    libmd4c-dev libyaml-cpp-dev libtomlplusplus-dev
    fonts-material-design-icons-iconfont fonts-noto-cjk
    libenchant-2-dev hunspell-en-us
    dpkg-dev file desktop-file-utils appstream
)

kest_missing_packages() {
    local package
    for package in "${KEST_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            printf '%s\n' "$package"
        fi
    done
}

kest_ensure_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
        echo "This system has no apt-get. Install these (or your system's equivalents), then run again:" >&2
        printf '  %s\n' "${KEST_PACKAGES[@]}" >&2
        exit 1
    fi
    local missing
    missing=$(kest_missing_packages)
    [ -z "$missing" ] && return 0
    echo "Installing the packages Tarn Kest needs to build and run:" $missing
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Not root and no sudo: install these as root, then run again:" $missing >&2
            exit 1
        fi
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}

# Configures (once) and builds the tree in build/<type>: every target, or the ones named after
# the type. CMake's configure output is shown only when configuring fails.
kest_build() {
    local type=$1 dir
    shift
    dir="build/$(echo "$type" | tr '[:upper:]' '[:lower:]')"
    if [ ! -f "$dir/build.ninja" ]; then
        echo "First run: building Tarn Kest (a few minutes on two cores)…"
        mkdir -p "$dir"
        if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" >"$dir/configure.log" 2>&1; then
            cat "$dir/configure.log" >&2
            echo "Configuring the build failed (the log is in $dir/configure.log)." >&2
            exit 1
        fi
    fi
    if [ $# -gt 0 ]; then
        cmake --build "$dir" -j2 --target "$@"
    else
        cmake --build "$dir" -j2
    fi
}
