#!/usr/bin/env bash
# Compares two builds of bench_engine in time on a shared machine: each round
# runs both at once, one on each of two cores, so that what the rest of the
# machine does at that moment (other builds on the same cores, the clock,
# the shared cache) weighs on both alike; the cores change places every
# three rounds. Each binary runs from three copies in turn: the place of a
# program's code in memory alone moves its time by a few per cent (two
# copies of one file have measured 4 % apart, the same way in every round).
# Prints each round's figures and the ratio B/A, then the median and the
# mean of the ratios (below 1: B is faster).
#   bench/engine/compare.sh CORE1 CORE2 ROUNDS A B [narrow|wide|reference]
# narrow (the default): the SSE2 chain; wide: the AVX2 chain (the best path);
# reference: the plain reference loop.
set -eu
if [ $# -lt 5 ]; then
    echo "usage: $0 CORE1 CORE2 ROUNDS A B [narrow|wide|reference]" >&2
    exit 2
fi
core1=$1 core2=$2 rounds=$3 a=$4 b=$5 scene=${6:-narrow}
case $scene in
narrow) filter=Narrow line="SSE2, fused" ;;
wide) filter=ProcessReplacing line="AVX2, fused" ;;
reference) filter=ReferenceLoop line="reference:" ;;
*)
    echo "$0: unknown scene $scene" >&2
    exit 2
    ;;
esac
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for c in 1 2 3; do
    cp "$a" "$dir/a$c"
    cp "$b" "$dir/b$c"
done

# The figure of one run (ns per voice-frame) into a file.
figure() {
    taskset -c "$1" "$2" --benchmark_filter="$filter" 2>/dev/null | tr -d '\033' |
        grep -a -- "$line" | awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9.]+$/) { print $i; exit } }' >"$3"
}

ratios=""
for ((i = 0; i < rounds; ++i)); do
    c=$((i % 3 + 1))
    if (((i / 3) % 2)); then ca=$core2 cb=$core1; else ca=$core1 cb=$core2; fi
    figure "$ca" "$dir/a$c" "$dir/fa" &
    figure "$cb" "$dir/b$c" "$dir/fb" &
    wait
    fa=$(cat "$dir/fa") fb=$(cat "$dir/fb")
    if [ -z "$fa" ] || [ -z "$fb" ]; then
        echo "$0: a run gave no figure" >&2
        exit 1
    fi
    r=$(awk -v x="$fa" -v y="$fb" 'BEGIN { printf "%.4f", y / x }')
    ratios="$ratios $r"
    echo "round $((i + 1)): A $fa (core $ca) B $fb (core $cb) B/A $r"
done
echo "$ratios" | tr ' ' '\n' | grep . | sort -n | awk '
    { v[NR] = $1; s += $1 }
    END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "B/A over %d rounds: median %.4f, mean %.4f, range %.4f-%.4f\n", NR, m, s / NR, v[1], v[NR]
    }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
