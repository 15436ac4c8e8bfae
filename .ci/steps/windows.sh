#!/usr/bin/env bash
# CI: the 32-bit Windows build. Runs after the Linux tests and `make demo`:
#   1. installs the cross compiler and Wine (i386 architecture for wine32),
#   2. builds the static Windows libraries into a prefix outside the tree,
#      reused by later runs (tools/windows/build-deps.sh),
#   3. cross-builds Morva.dll, the unit tests and the hosts (build-win32/) with the
#      project's warnings as errors (MORVA_WERROR),
#      and checks the DLL's exports and imports,
#   4. runs the unit tests under Wine, checks that every Linux test has
#      its Windows twin and that the snapshots the tests wrote match the Linux
#      build's within a small tolerance,
#   5. runs the window tests (label wine-display: the editor in a host window,
#      the dialogs, drag and drop) under Xvfb, with a Wine prefix whose
#      wineserver starts with DISPLAY set (a wineserver first started without a
#      display makes every later CreateWindowEx fail),
#   6. renders the demo with the Windows command-line host under Wine and
#      compares it with the Linux render (build/demo.wav).
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd)"
JOBS="${JOBS:-$(nproc)}"
BUILD=build-win32
export HOME="${HOME:-/root}"
export MORVA_WIN32_PREFIX="${MORVA_WIN32_PREFIX:-$HOME/.cache/morva-win32}"
export WINEPREFIX="${WINEPREFIX:-$HOME/.cache/morva-win32-wine}"
# The window tests' prefix (and so their wineserver), next to the other one.
DISPLAY_PREFIX="${WINEPREFIX%/}-display"
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Linux's render and the tolerance the Windows render must meet: largest
# allowed difference of any sample (32-bit float WAV, full scale 1.0). The
# two builds use the same SSE arithmetic; what may differ is the last bit of
# a libm function (glibc against mingw's), far below this.
LINUX_DEMO=build/demo.wav
DEMO_TOLERANCE=1e-5

t0=$SECONDS
phase_start=$SECONDS
phase() {
    echo "[windows] $1 done in $((SECONDS - phase_start)) s"
    phase_start=$SECONDS
}
fail() {
    echo "[windows] FAILED: $*" >&2
    exit 1
}

# ------------------------------------------------------------ 1. packages
wanted=($(sed -e 's/#.*//' tools/windows/packages.txt) wine32:i386)
missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || fail "missing packages ${missing[*]} (run as root to install them)"
    export DEBIAN_FRONTEND=noninteractive
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    echo "[windows] installing ${missing[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/morva-windows-apt.log 2>&1 ||
        { tail -n 30 /tmp/morva-windows-apt.log >&2; fail "apt-get install"; }
fi
phase "packages"

# ------------------------------------------------------------ 2. deps prefix
JOBS="$JOBS" tools/windows/build-deps.sh
phase "deps prefix ($MORVA_WIN32_PREFIX)"

# ------------------------------------------------------------ 3. cross build
mkdir -p "$BUILD"
cmake -S . -B "$BUILD" --toolchain cmake/toolchains/mingw-w64-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DMORVA_WIN32_PREFIX="$MORVA_WIN32_PREFIX" -DMORVA_WERROR=ON \
    >"$BUILD/configure.log" 2>&1 ||
    { cat "$BUILD/configure.log" >&2; fail "configure"; }
cmake --build "$BUILD" -j "$JOBS"
dll="$BUILD/Morva.dll"
[ -f "$dll" ] || fail "$dll was not built"
tools/windows/check-dll.sh "$dll" || fail "$dll exports or imports"
phase "cross build"

# ------------------------------------------------------------ 4. unit tests
# One persistent wineserver serves every Wine process of this step (it
# fails harmlessly when one already runs for this prefix). A new prefix
# takes a few seconds to make: make it here once, not in parallel tests.
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null || true
xvfb_pid=""
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$DISPLAY_PREFIX" wineserver -k >/dev/null 2>&1 || true
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
tools/windows/wine-run wineboot -i >"$BUILD/wineboot.log" 2>&1 ||
    { cat "$BUILD/wineboot.log" >&2; fail "wineboot"; }
phase "wine prefix ($WINEPREFIX)"

ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" -LE wine-display || fail "unit tests under Wine"
tools/windows/compare-tests.sh build "$BUILD" || fail "tests missing from the Windows build"
tools/windows/compare-snapshots.sh build "$BUILD" || fail "snapshots differ from the Linux ones"
phase "unit tests under Wine"

# ------------------------------------------------------------ 5. window tests
# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$BUILD/xvfb.display" \
    >"$BUILD/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$BUILD/xvfb.display" ] && break
    sleep 0.1
done
[ -s "$BUILD/xvfb.display" ] || { cat "$BUILD/xvfb.log" >&2; fail "Xvfb did not start"; }
export MORVA_WINE_DISPLAY=":$(head -n 1 "$BUILD/xvfb.display")"
mkdir -p "$DISPLAY_PREFIX"
DISPLAY="$MORVA_WINE_DISPLAY" WINEPREFIX="$DISPLAY_PREFIX" wineserver -p >/dev/null 2>&1 </dev/null || true
WINEPREFIX="$DISPLAY_PREFIX" tools/windows/wine-run wineboot -i >"$BUILD/wineboot-display.log" 2>&1 ||
    { cat "$BUILD/wineboot-display.log" >&2; fail "wineboot (display prefix)"; }
# The editor in the host's window is compared with the Linux build's headless
# window of a new plug-in.
WINEPREFIX="$DISPLAY_PREFIX" MORVA_REFERENCE_WINDOW_PNG="$root/build/tests/editor/tmp/editor-fresh.png" \
    ctest --test-dir "$BUILD" --output-on-failure -L wine-display || fail "window tests under Wine"
WINEPREFIX="$DISPLAY_PREFIX" wineserver -k >/dev/null 2>&1 || true
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
unset MORVA_WINE_DISPLAY
phase "window tests under Wine and Xvfb"

# ------------------------------------------------------------ 6. demo render
# The demo's options are those of `make demo` (the Makefile says them once);
# the Windows render gets the same input files (the Linux build's demo kit),
# so any difference is the plug-in's.
render="$BUILD/host/morva-render.exe"
if [ -f host/CMakeLists.txt ]; then
    [ -f "$render" ] || fail "$render was not built"
    [ -f "$LINUX_DEMO" ] || fail "$LINUX_DEMO is missing (make demo runs before this step)"
    # The last render of the demo is the one that makes build/demo.wav.
    line="$(make -n -s demo BUILD=build 2>/dev/null | sed -e ':a' -e '/\\$/N; s/\\\n//; ta' |
        grep '^build/host/morva-render ' | tail -n 1 || true)"
    [ -n "$line" ] || fail "cannot find the morva-render command of 'make demo'"
    read -ra words <<<"$line"
    args=()
    for ((i = 1; i < ${#words[@]}; i++)); do
        case "${words[i]}" in
        --plugin | --out) i=$((i + 1)) ;;
        *) args+=("${words[i]}") ;;
        esac
    done
    echo "[windows] morva-render.exe --plugin $dll ${args[*]} --out $BUILD/demo.wav"
    tools/windows/wine-run "$render" --plugin "$dll" "${args[@]}" --out "$BUILD/demo.wav" ||
        fail "morva-render.exe under Wine"
    echo # the plug-in's messages may end without one
    g++ -O2 -std=c++17 tools/windows/wavcmp.cpp -o "$BUILD/wavcmp"
    "$BUILD/wavcmp" "$BUILD/demo.wav" "$LINUX_DEMO" "$DEMO_TOLERANCE" ||
        fail "the Windows render differs from the Linux render by more than $DEMO_TOLERANCE"
    # For the record: the demo kit as the Windows build synthesises it.
    for kit in build/demo-kit/*.wav; do
        [ -f "$BUILD/demo-kit/${kit##*/}" ] || continue
        echo -n "[windows] demo kit ${kit##*/}: "
        "$BUILD/wavcmp" "$BUILD/demo-kit/${kit##*/}" "$kit" 1 | head -n 1 || true
    done
    phase "demo render under Wine"
else
    echo "[windows] no command-line host in this tree yet: demo render skipped"
fi

cleanup
trap - EXIT
echo "[windows] all done in $((SECONDS - t0)) s"
