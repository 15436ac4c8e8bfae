#!/usr/bin/env bash
# ThreadSanitizer: the plug-in library and its hostile host built with
# -fsanitize=thread, then the battery's threaded cases, each for ten seconds:
# a second thread restores chunks, loads samples, copies, crops and clears
# pads, sets every host parameter and reads chunks while the first runs
# processReplacing; instances are created on several threads at once; the
# tempo changes under loop pads while their samples and modes change.
set -euo pipefail
cd "$(dirname "$0")/../.."
JOBS=${JOBS:-$(nproc)}
SECONDS_EACH=${TSAN_SECONDS:-10}

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVA_TSAN=ON \
    -DMORVA_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$JOBS" --target plugin_battery morva_plugin

work=build-tsan/battery-work
for c in thread-chunks thread-loads thread-padops thread-parameters thread-getchunk thread-instances thread-tempo; do
    echo "-- $c"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        build-tsan/tests/plugin/battery/plugin_battery build-tsan/Morva.so "$work" \
        --threads "$SECONDS_EACH" --only "$c"
done
