#!/usr/bin/env bash
# Renders the editor to PNG files in pictures/ (which git ignores), without a window: the real
# editor on a processor with audio going through it, in every genre, with the advanced panel
# open and at several window sizes, and its pieces as it shows them (the design layer, the
# INTENSITY knob, the energy display, the output meter); then the standalone application's
# window with the preset menu open, on the display or a private virtual X server. Builds the
# renderer in build/ (TOVALIX_BUILD_DIR to change it).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/scripts/setup.sh"

build_dir=${TOVALIX_BUILD_DIR:-build}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVALIX_WARNINGS_AS_ERRORS=ON \
          -DTOVALIX_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build_dir" --parallel "$(nproc)" --target TovalixPictures

rm -rf "$top/pictures"
mkdir -p "$top/pictures"
"$build_dir/TovalixPictures" "$top/pictures"

source "$top/scripts/display.sh"
ensure_display
"$build_dir/TovalixPictures" --standalone "$top/pictures"
