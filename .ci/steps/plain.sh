#!/usr/bin/env bash
# The engine without its SSE2 paths (as on processors without them): built
# with MORVA_PLAIN_MATH, its golden render must give the same bits as the
# vector paths, scene by scene.
set -euo pipefail
cd "$(dirname "$0")/../.."
JOBS=${JOBS:-$(nproc)}

cmake -S . -B build-plain -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-DMORVA_PLAIN_MATH \
    -DMORVA_BUILD_BENCH=OFF >/dev/null
cmake --build build-plain -j "$JOBS" --target engine_golden_tests
build-plain/tests/engine/golden/engine_golden_tests
