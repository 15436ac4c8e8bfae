#!/usr/bin/env bash
# compare-tests.sh LINUX_BUILD WINDOWS_BUILD: every test of the Linux build
# has a twin of the same name in the Windows build, unless
# tests/windows/linux-only.txt names it (one test name or shell pattern a
# line, each with its reason in a comment above it). Tests only the Windows
# build has are listed too. Run after both builds' tests have passed, this
# says the two ran the same tests with the same results.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
list() { ctest --test-dir "$1" -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p' | sort -u; }
linux="$(list "$1")"
windows="$(list "$2")"
mapfile -t allowed < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$root/tests/windows/linux-only.txt" 2>/dev/null | grep -v '^$' || true)

missing=0
skipped=0
while read -r name; do
    [ -n "$name" ] || continue
    grep -qxF -- "$name" <<<"$windows" && continue
    exempt=0
    for pattern in "${allowed[@]}"; do
        # shellcheck disable=SC2053
        [[ "$name" == $pattern ]] && exempt=1 && break
    done
    if [ "$exempt" -eq 1 ]; then
        skipped=$((skipped + 1))
    else
        echo "compare-tests: '$name' runs on Linux but not in the Windows build" >&2
        missing=$((missing + 1))
    fi
done <<<"$linux"
extra="$(comm -13 <(echo "$linux") <(echo "$windows") | grep -c . || true)"
echo "compare-tests: $(grep -c . <<<"$linux") Linux tests, $(grep -c . <<<"$windows") Windows tests;" \
    "$skipped Linux-only by tests/windows/linux-only.txt, $extra Windows-only, $missing missing"
[ "$missing" -eq 0 ]
