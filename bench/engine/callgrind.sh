#!/bin/sh
# Instructions per voice-frame of the engine benchmark's scenes and of the
# reference loop, counted by callgrind (repeatable on a busy machine).
#   bench/engine/callgrind.sh [build dir] [blocks]
set -e
build=${1:-build}
blocks=${2:-200}
out=$(mktemp)
valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$build/bench/engine/bench_engine" --blocks="$blocks" >/dev/null 2>&1
# The inclusive cost of each counting function (its own line, not its callers').
callgrind_annotate --inclusive=yes "$out" 2>/dev/null | grep -v "=>" | awk -v n="$blocks" '
    /morvaCountEngineBlocks\(/    { gsub(",", "", $1); e = $1 }
    /morvaCountSequencedBlocks\(/ { gsub(",", "", $1); s = $1 }
    /morvaCountReferenceBlocks\(/ { gsub(",", "", $1); r = $1 }
    END {
        vf = n * 512 * 16
        printf "engine:    %.1f instructions per voice-frame\n", e / vf
        printf "sequenced: %.1f instructions per voice-frame\n", s / vf
        printf "reference: %.1f instructions per voice-frame\n", r / vf
        if (r > 0) printf "ratio:     %.2f\n", e / r
    }'
rm -f "$out"
