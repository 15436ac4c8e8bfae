#!/usr/bin/env bash
# compare-tests.sh LINUX_BUILD WINDOWS_BUILD: compares the last ctest runs of
# the two build trees. Every test the Linux run ran must have a twin in the
# Windows run (same test program, same test name) that ended alike (passed,
# or skipped), unless tests/platform/windows/linux-only.txt exempts it. Tests only the
# Windows run has are counted too.
#
# A test is "PROGRAM/NAME", e.g. "engine_tests/PluginFace.RecordAndFixedAnswers";
# linux-only.txt holds shell patterns of these ("platform_gui_tests/*"), each with its
# reason in a comment above it. The runs are read from the trees'
# Testing/Temporary/LastTest.log (so run no other ctest there in between;
# even `ctest -N` replaces it).
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "$0")/../.." && pwd)"

# PROGRAM/NAME<TAB>OUTCOME of every test of a tree's last ctest run.
outcomes() {
    local log="$1/Testing/Temporary/LastTest.log"
    [ -f "$log" ] || { echo "compare-tests: no $log (run ctest there first)" >&2; exit 1; }
    awk '
        /^[0-9]+\/[0-9]+ Test: / {
            name = $0
            sub(/^[0-9]+\/[0-9]+ Test: /, "", name)
            sub(/  # GetParam\(\) = .*$/, "", name) # the bytes of a parameter vary
        }
        /^Command: / {
            split($0, word, "\"")
            program = word[2]
            if (program ~ /wine-run$/) program = word[4]
            sub(/^.*\//, "", program)
            sub(/\.exe$/, "", program)
        }
        /^Test Passed\./ { print program "/" name "\tpassed" }
        /^Test Pass Reason:/ { print program "/" name "\tskipped" }
        /^Test Failed\./ { print program "/" name "\tfailed" }' "$log" | sort -t $'\t' -k1,1 -u
}

linux="$(outcomes "$1")"
windows="$(outcomes "$2")"
[ -n "$linux" ] || { echo "compare-tests: the last run in $1 ran no test" >&2; exit 1; }
mapfile -t allowed < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$root/tests/platform/windows/linux-only.txt" 2>/dev/null | grep -v '^$' || true)

missing=0 differ=0 exempt=0
while IFS=$'\t' read -r test outcome; do
    twin="$(awk -F'\t' -v t="$test" '$1 == t { print $2; exit }' <<<"$windows")"
    if [ -n "$twin" ]; then
        if [ "$twin" != "$outcome" ]; then
            echo "compare-tests: $test $outcome on Linux, $twin on Windows" >&2
            differ=$((differ + 1))
        fi
        continue
    fi
    ok=0
    for pattern in "${allowed[@]}"; do
        # shellcheck disable=SC2053
        [[ "$test" == $pattern ]] && ok=1 && break
    done
    if [ "$ok" -eq 1 ]; then
        exempt=$((exempt + 1))
    else
        echo "compare-tests: $test ran on Linux but not on Windows" >&2
        missing=$((missing + 1))
    fi
done <<<"$linux"
extra="$(comm -13 <(cut -f1 <<<"$linux") <(cut -f1 <<<"$windows") | grep -c . || true)"
echo "compare-tests: $(grep -c . <<<"$linux") Linux tests, $(grep -c . <<<"$windows") Windows tests;" \
    "$exempt Linux-only by tests/platform/windows/linux-only.txt, $extra Windows-only;" \
    "$missing missing, $differ ending differently"
[ "$missing" -eq 0 ] && [ "$differ" -eq 0 ]
