#!/usr/bin/env bash
# Fuzzes the host chunk reader (MorvaDSP::setChunk) for a bounded time: builds
# fuzz_chunk with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in its own build folder, writes a seed corpus and runs. Exits non-zero on any
# finding.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=build-fuzz
SECONDS_TO_RUN=${MORVA_FUZZ_SECONDS:-60}
JOBS=$(nproc)
[ "$JOBS" -gt 8 ] && JOBS=8

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DMORVA_SANITIZE=ON -DMORVA_BUILD_FUZZ=ON -DMORVA_BUILD_TESTS=OFF -DMORVA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target fuzz_chunk fuzz_chunk_seeds

out="$BUILD/fuzz/chunk"
rm -rf "$out/seeds" "$out/corpus"
mkdir -p "$out/seeds" "$out/corpus"
"$out/fuzz_chunk_seeds" "$out/seeds" >/dev/null 2>&1

cd "$out"
# The reader reports every damaged value it meets; the log keeps that out of
# the CI output and the tail shows the finding.
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ./fuzz_chunk -max_total_time="$SECONDS_TO_RUN" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 corpus seeds >fuzz.log 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    grep -v -E '^(Note:|\[somethign| MORVA|$)' fuzz.log | tail -n 120
    echo "fuzz-chunk: finding (exit $status); input saved as $out/crash-* / timeout-* / leak-*" >&2
    exit 1
fi
grep -E '^(stat::|Done )' fuzz.log || true
echo "fuzz-chunk: no findings in ${SECONDS_TO_RUN}s"
