#!/usr/bin/env bash
# CI: the whole tree (plug-in, hosts, tests, benchmarks, fuzz targets) built with the
# project's warnings as errors (MORVA_WERROR), by GCC and by clang, each in a
# folder of its own; any warning of either compiler fails the run. The two
# compilers warn about different things (clang: unused captures and constants,
# misleading operator precedence; GCC: what its optimiser sees, such as possibly
# uninitialised values).
set -euo pipefail
cd "$(dirname "$0")/../.."
JOBS=${JOBS:-$(nproc)}
t0=$SECONDS

build() {
    local dir=$1 cc=$2 cxx=$3
    local t=$SECONDS
    shift 3
    cmake -S . -B "$dir" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_CXX_COMPILER="$cxx" -DMORVA_WERROR=ON "$@" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log" >&2; echo "[warnings] $cxx: configure failed" >&2; exit 1; }
    # Keep going past the first failing file so that one run lists every warning.
    if ! cmake --build "$dir" -j "$JOBS" -- -k >"$dir/build.log" 2>&1; then
        grep -E -A4 'error:|warning:' "$dir/build.log" | head -n 200 >&2
        echo "[warnings] $cxx: the build failed (every warning is an error here); full log in $dir/build.log" >&2
        exit 1
    fi
    echo "[warnings] $cxx: no warnings ($((SECONDS - t)) s)"
}

mkdir -p build-werror-gcc build-werror-clang
build build-werror-gcc gcc g++
build build-werror-clang clang clang++ -DMORVA_BUILD_FUZZ=ON
echo "[warnings] done in $((SECONDS - t0)) s"
