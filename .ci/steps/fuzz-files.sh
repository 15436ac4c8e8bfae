#!/usr/bin/env bash
# Fuzzes the sample import (sound files through the sound-file layer, AKAI
# samples, the header checks) for a bounded time: builds fuzz_files with clang
# (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in its own build
# folder, writes a seed corpus and runs. Exits non-zero on any finding.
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
cmake --build "$BUILD" -j "$JOBS" --target fuzz_files fuzz_files_seeds

out="$BUILD/fuzz/files"
rm -rf "$out/seeds" "$out/corpus"
mkdir -p "$out/seeds" "$out/corpus"
"$out/fuzz_files_seeds" "$out/seeds"

cd "$out"
rm -f sanitizer.* fuzz-files.log
# Every refused input prints its message to stderr: the target's stderr is
# closed (-close_fd_mask=2, libFuzzer keeps its own) and the sanitizers write
# their reports to files instead.
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$PWD/sanitizer \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$PWD/sanitizer \
    ./fuzz_files -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -close_fd_mask=2 -print_final_stats=1 corpus seeds > fuzz-files.log 2>&1 || status=$?
if [ "$status" -ne 0 ] || ls sanitizer.* >/dev/null 2>&1; then
    tail -n 40 fuzz-files.log >&2
    cat sanitizer.* >&2 2>/dev/null || true
    echo "fuzz-files: finding (exit $status); input saved as $out/crash-* / timeout-* / leak-*" >&2
    exit 1
fi
grep -E '^(stat::|Done )' fuzz-files.log || true
echo "fuzz-files: no findings in ${SECONDS_TO_RUN}s"
