#!/usr/bin/env bash
# Installs what is needed, builds the standalone application (Release, in build/) and starts it.
# Safe to run again: it rebuilds only what changed. Arguments are passed on to the application.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/setup.sh"

# The same configuration as scripts/test.sh's first stage, which shares this build folder.
if [ ! -f "$top/build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTOVALIX_BUILD_BENCHMARKS=ON -DTOVALIX_WARNINGS_AS_ERRORS=ON >/dev/null
fi

cmake --build "$top/build" --target Tovalix_Standalone --parallel "$(nproc)"

app="$top/build/Tovalix_artefacts/Release/Standalone/Tovalix"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display; start Tovalix from a desktop session, or set DISPLAY" >&2
    exit 1
fi

exec "$app" "$@"
