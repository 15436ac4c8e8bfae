#!/usr/bin/env bash
# compare-snapshots.sh LINUX_BUILD WINDOWS_BUILD: every PNG snapshot the Windows
# build's tests wrote (WINDOWS_BUILD/tests/**.png) is compared with the one the Linux
# build's tests wrote under the same name (LINUX_BUILD/tests/**.png) by pngcmp, within
# its tolerance: a pixel differs when a channel is more than CHANNEL_TOLERANCE apart
# (default 8), and at most FRACTION of the pixels may differ (default 0.002). Snapshots
# without a Linux twin, and those tools/windows/snapshot-differences.txt names (content
# that differs by design), are listed and not compared. Exits non-zero when one differs
# or none was compared.
set -euo pipefail
linux="${1:?usage: compare-snapshots.sh LINUX_BUILD WINDOWS_BUILD}"
windows="${2:?usage: compare-snapshots.sh LINUX_BUILD WINDOWS_BUILD}"
tolerance="${CHANNEL_TOLERANCE:-8}"
fraction="${FRACTION:-0.002}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
cmp="$windows/pngcmp"
g++ -O2 -std=c++17 "$root/tools/windows/pngcmp.cpp" -lpng -o "$cmp"

expected="$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$root/tools/windows/snapshot-differences.txt")"
compared=0
failed=0
while IFS= read -r png; do
    rel="${png#"$windows"/}"
    twin="$linux/$rel"
    if grep -qxF "$rel" <<<"$expected"; then
        echo "[snapshots] $rel: differs by design (snapshot-differences.txt)"
        continue
    fi
    if [ ! -f "$twin" ]; then
        echo "[snapshots] $rel: no Linux twin"
        continue
    fi
    compared=$((compared + 1))
    if result="$("$cmp" "$png" "$twin" "$tolerance" "$fraction")"; then
        echo "[snapshots] $rel: $result"
    else
        echo "[snapshots] $rel differs from the Linux one: $result" >&2
        failed=$((failed + 1))
    fi
done < <(find "$windows/tests" -name '*.png' | sort)
echo "[snapshots] $compared compared, $failed differ"
[ "$compared" -gt 0 ] && [ "$failed" -eq 0 ]
