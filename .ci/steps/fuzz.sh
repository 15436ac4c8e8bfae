#!/usr/bin/env bash
# Fuzzes every target in fuzz/ for a bounded time each. Each folder fuzz/NAME
# builds fuzz_NAME (libFuzzer) and fuzz_NAME_seeds (writes a seed corpus into
# the folder it is given). Everything is built with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer in its own build folder; any finding fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=build-fuzz
SECONDS_TO_RUN=${MORVA_FUZZ_SECONDS:-60}
JOBS=$(nproc)
[ "$JOBS" -gt 8 ] && JOBS=8

names=()
for dir in fuzz/*/; do
    name=$(basename "$dir")
    [ -f "$dir/CMakeLists.txt" ] && names+=("$name")
done
[ ${#names[@]} -eq 0 ] && { echo "fuzz: no targets"; exit 0; }

targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name" "fuzz_${name}_seeds"); done

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DMORVA_SANITIZE=ON -DMORVA_BUILD_FUZZ=ON -DMORVA_BUILD_TESTS=OFF -DMORVA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}"

failed=0
for name in "${names[@]}"; do
    out="$BUILD/fuzz/$name"
    rm -rf "$out/seeds" "$out/corpus" "$out"/sanitizer.*
    mkdir -p "$out/seeds" "$out/corpus"
    "$out/fuzz_${name}_seeds" "$out/seeds"
    status=0
    # Refused inputs print their messages: the target's stderr is closed
    # (libFuzzer keeps its own) and the sanitizers write reports to files.
    (cd "$out" &&
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$PWD/sanitizer \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$PWD/sanitizer \
        "./fuzz_$name" -max_total_time="$SECONDS_TO_RUN" -timeout=20 -rss_limit_mb=2048 \
            -max_len=65536 -close_fd_mask=2 -print_final_stats=1 corpus seeds \
            > fuzz.log 2>&1) || status=$?
    if [ "$status" -ne 0 ] || ls "$out"/sanitizer.* >/dev/null 2>&1; then
        tail -n 40 "$out/fuzz.log" >&2
        cat "$out"/sanitizer.* >&2 2>/dev/null || true
        echo "fuzz $name: finding (exit $status); input saved in $out" >&2
        failed=1
        continue
    fi
    grep -E '^(stat::number_of_executed_units|Done )' "$out/fuzz.log" || true
    echo "fuzz $name: no findings in ${SECONDS_TO_RUN}s"
done
exit $failed
