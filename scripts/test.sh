#!/usr/bin/env bash
# Installs what is needed, builds Tovalix and runs every test:
#   1. the unit tests, optimised (GCC), with the benchmarks and the application built alongside;
#   2. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer (clang),
#      and each fuzz target for a bounded time (TOVALIX_FUZZ_SECONDS, 60 by default);
#   3. the concurrency tests under ThreadSanitizer (clang).
# Safe to run again: each stage rebuilds only what changed. Exits non-zero on any failure.
set -uo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/scripts/setup.sh" || exit 1

jobs=$(nproc)

# The sanitizer and ThreadSanitizer builds compile JUCE's modules alike: a compiler cache inside
# the project lets the second reuse the first's work, and makes later runs quicker.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_DIR="$top/.cache/ccache" CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=5G
fi

fuzz_seconds=${TOVALIX_FUZZ_SECONDS:-60}
failures=()

# Tests that open windows need a display; without one, a private virtual X server stands in.
source "$top/scripts/display.sh"
ensure_display

stage() {
    echo
    echo "==== $* ===="
}

configure() {
    local dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$top" -B "$dir" -G Ninja -DTOVALIX_WARNINGS_AS_ERRORS=ON "$@" >/dev/null || return 1
    fi
}

build() {
    cmake --build "$1" --parallel "$jobs" "${@:2}"
}

run_ctest() {
    local name=$1 dir=$2
    shift 2
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@" || failures+=("$name")
}

stage "Unit tests (GCC, optimised)"
if configure build -DCMAKE_BUILD_TYPE=Release -DTOVALIX_BUILD_BENCHMARKS=ON && build build; then
    run_ctest "unit tests" build
else
    failures+=("build")
fi

stage "Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang), fuzz targets"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if CC=clang CXX=clang++ configure build-sanitize -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
        -DTOVALIX_SANITIZERS=address,undefined -DTOVALIX_BUILD_FUZZERS=ON && build build-sanitize; then
    run_ctest "sanitized unit tests" build-sanitize
    for fuzzer in build-sanitize/fuzz_*; do
        [ -x "$fuzzer" ] || continue
        name=$(basename "$fuzzer")
        corpus=$(mktemp -d)
        if [ -d "fuzz/corpus/${name#fuzz_}" ]; then
            cp -r "fuzz/corpus/${name#fuzz_}/." "$corpus/"
        fi
        echo "-- $name for ${fuzz_seconds} s"
        if ! "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=1 -artifact_prefix="build-sanitize/$name-" "$corpus" \
                > "build-sanitize/$name.log" 2>&1; then
            tail -n 60 "build-sanitize/$name.log"
            failures+=("$name")
        else
            grep -E "stat::number_of_executed_units|Done " "build-sanitize/$name.log" | tail -n 2
        fi
        rm -rf "$corpus"
    done
else
    failures+=("sanitizer build")
fi

if [ -d tests/processor ]; then
    stage "Concurrency tests under ThreadSanitizer (clang)"
    if CC=clang CXX=clang++ configure build-tsan -DCMAKE_BUILD_TYPE=Debug \
            -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
            -DTOVALIX_SANITIZERS=thread && build build-tsan --target TovalixProcessorTests; then
        TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
            run_ctest "ThreadSanitizer tests" build-tsan -R "Concurrency"
    else
        failures+=("ThreadSanitizer build")
    fi
fi

echo
if [ ${#failures[@]} -gt 0 ]; then
    echo "FAILED: ${failures[*]}"
    exit 1
fi
echo "All tests passed."
