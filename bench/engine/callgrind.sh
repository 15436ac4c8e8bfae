#!/bin/sh
# Instructions per voice-frame of the engine benchmark's scenes and of the
# reference loop, counted by callgrind (repeatable on a busy machine): the
# sounding kit with the fused chain on eight lanes (AVX2) and on four (SSE2),
# the kit played by its patterns, and per block the silent kit and the
# instance with nothing loaded.
#   bench/engine/callgrind.sh [build dir] [blocks]
set -e
build=${1:-build}
blocks=${2:-200}
out=$(mktemp)
valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$build/bench/engine/bench_engine" --blocks="$blocks" >/dev/null 2>&1
# The inclusive cost of each counting function (its own line, not its callers').
callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null | grep -v "=>" | awk -v n="$blocks" '
    /morvaCountEngineBlocks\(/    { gsub(",", "", $1); e = $1 }
    /morvaCountNarrowBlocks\(/    { gsub(",", "", $1); w = $1 }
    /morvaCountSequencedBlocks\(/ { gsub(",", "", $1); s = $1 }
    /morvaCountSilentBlocks\(/    { gsub(",", "", $1); q = $1 }
    /morvaCountEmptyBlocks\(/     { gsub(",", "", $1); z = $1 }
    /morvaCountReferenceBlocks\(/ { gsub(",", "", $1); r = $1 }
    END {
        vf = n * 512 * 16
        if (w > 0) printf "engine, SSE2: %.1f instructions per voice-frame\n", w / vf
        printf "engine:       %.1f instructions per voice-frame (the best path)\n", e / vf
        printf "sequenced:    %.1f instructions per voice-frame\n", s / vf
        printf "reference:    %.1f instructions per voice-frame\n", r / vf
        if (r > 0 && w > 0) printf "ratio, SSE2:  %.2f\n", w / r
        printf "silent kit:   %.0f instructions per block (%.1f %% of the sounding kit)\n", q / n, 100 * q / e
        printf "nothing:      %.0f instructions per block (%.1f %% of the sounding kit)\n", z / n, 100 * z / e
    }'
rm -f "$out"
