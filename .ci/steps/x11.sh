#!/usr/bin/env bash
# The X11 window-system tests (label x11) on a virtual display, in the Release build
# and in the sanitizer build (AddressSanitizer with the leak check); builds what is
# missing first. Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
JOBS=${JOBS:-$(nproc)}
[ "$JOBS" -gt 8 ] && JOBS=8

missing=()
for p in xvfb xauth libx11-dev libxtst-dev libxfixes-dev x11-utils; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
    else
        echo "x11 step: missing packages: ${missing[*]}" >&2
        exit 1
    fi
fi

run() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS" --target platform_x11_tests
    echo "== x11 tests in $dir"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        ctest --test-dir "$dir" -L x11 --output-on-failure --no-tests=error
}

start=$(date +%s)
run build -DCMAKE_BUILD_TYPE=Release
run build-asan -DCMAKE_BUILD_TYPE=Debug -DMORVA_SANITIZE=ON -DMORVA_BUILD_BENCH=OFF
echo "== x11 step took $(( $(date +%s) - start )) s"
