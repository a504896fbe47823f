#!/usr/bin/env bash
# Installs what Tovalix builds and tests with (Debian packages) and unpacks JUCE 8 into .deps/juce.
# Safe to run again: it installs only what is missing and skips JUCE when it is already there.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)

packages=(
    cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth x11-apps x11-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    log=$(mktemp)
    if ! { $sudo apt-get update -qq && \
           $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "setup: installing packages failed" >&2
        exit 1
    fi
    rm -f "$log"
fi

"$top/scripts/fetch-juce.sh"
