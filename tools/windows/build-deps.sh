#!/usr/bin/env bash
# Builds the static libraries the 32-bit Windows build links against, with
# the project's mingw-w64 toolchain, into a prefix outside the source tree:
#
#   tools/windows/build-deps.sh [--force] [NAME...]
#
#   MORVA_WIN32_PREFIX   where they go (default ~/.cache/morva-win32)
#   JOBS                 parallel jobs (default 8)
#
# Each library is one build_<name> function below and is built from Debian's
# own source package of this release (apt-get source; the script adds a
# deb-src entry if there is none). zlib is Debian's libz-mingw-w64-dev and
# GoogleTest is the source Debian ships in /usr/src/googletest.
#
# A library is skipped when $PREFIX/.stamps/<name> holds the hash of its
# recipe (its function, the toolchain files and the source version), so
# later runs only rebuild what changed. --force rebuilds the named ones (or
# all). Adding a library: see tools/windows/README.md.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
TOOLCHAIN="$root/cmake/toolchains/mingw-w64-i686.cmake"
PREFIX="${MORVA_WIN32_PREFIX:-$HOME/.cache/morva-win32}"
JOBS="${JOBS:-8}"
HOST=i686-w64-mingw32
export MORVA_WIN32_PREFIX="$PREFIX"

# The libraries, lowest first.
ALL_LIBS=(googletest libpng soundtouch libogg flac libvorbis opus libsndfile fftw pixman freetype cairo)

log() { echo "[win32-deps] $*"; }
die() {
    echo "[win32-deps] error: $*" >&2
    exit 1
}

# ---------------------------------------------------------------- helpers

# Makes `apt-get source` work: adds deb-src twins of this system's Debian
# entries (same mirror, same release) when there are none yet.
ensure_deb_src() {
    if [ -n "$(apt-cache showsrc zlib 2>/dev/null | sed -n "s/^Package: //p")" ]; then
        return
    fi
    [ "$(id -u)" -eq 0 ] || die "no deb-src entry for apt-get source; as root, run this script once (it adds one)"
    local added=0
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        case "$f" in */morva-deb-src.sources) continue ;; esac
        if grep -q '^Types:.*\bdeb\b' "$f" && grep -q '^URIs:.*debian' "$f"; then
            sed -e 's/^Types:.*/Types: deb-src/' "$f" >/etc/apt/sources.list.d/morva-deb-src.sources
            added=1
            break
        fi
    done
    if [ "$added" -eq 0 ] && [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list >/etc/apt/sources.list.d/morva-deb-src.list
        [ -s /etc/apt/sources.list.d/morva-deb-src.list ] && added=1
    fi
    [ "$added" -eq 1 ] || die "found no Debian apt source to add a deb-src entry for"
    log "added a deb-src entry; apt-get update"
    apt-get update -qq
}

# Version of a Debian source package (the one apt-get source would fetch).
src_version() {
    apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# fetch_source SRCPKG [DIRNAME]: unpacks Debian's source into $WORK and
# prints its folder. Tries the newest version first and falls back to older
# ones of the same release (a mirror may carry the security update's
# binaries but not its source).
fetch_source() {
    local pkg="$1" ver dir
    for ver in $(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru); do
        if (cd "$WORK" && apt-get source -qq "$pkg=$ver" >"$WORK/$pkg.fetch.log" 2>&1); then
            dir="$(find "$WORK" -maxdepth 1 -mindepth 1 -type d -name "${2:-$pkg}-*" | head -n 1)"
            [ -n "$dir" ] || die "no source folder for $pkg"
            log "$pkg: source $ver" >&2
            echo "$dir"
            return
        fi
    done
    cat "$WORK/$pkg.fetch.log" >&2
    die "apt-get source $pkg failed"
}

# fetch_orig SRCPKG [--with-debian]: the upstream tarball of Debian's source
# package (apt checks it against the Sources index), unpacked into $WORK; prints
# its folder. With --with-debian the package's debian.tar.xz comes too and is
# unpacked into SRC/debian (not applied: the recipe picks its patches). For
# packages whose Debian tree cannot be unpacked here.
fetch_orig() {
    local pkg="$1" ver tarball dir mode=--tar-only
    [ "${2:-}" = --with-debian ] && mode=--download-only
    mkdir -p "$WORK/$pkg.orig"
    for ver in $(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru); do
        if (cd "$WORK/$pkg.orig" && apt-get source -qq "$mode" "$pkg=$ver" >"$WORK/$pkg.fetch.log" 2>&1); then
            tarball="$(find "$WORK/$pkg.orig" -maxdepth 1 -name "${pkg}_*.orig.tar.*" | head -n 1)"
            [ -n "$tarball" ] || die "no upstream tarball for $pkg"
            tar -xf "$tarball" -C "$WORK"
            dir="$(find "$WORK" -maxdepth 1 -mindepth 1 -type d -name "$pkg-*" | head -n 1)"
            [ -n "$dir" ] || die "no source folder for $pkg"
            if [ "$mode" = --download-only ]; then
                tar -xf "$(find "$WORK/$pkg.orig" -maxdepth 1 -name "${pkg}_*.debian.tar.*" | head -n 1)" -C "$dir"
            fi
            log "$pkg: upstream source of $ver" >&2
            echo "$dir"
            return
        fi
    done
    cat "$WORK/$pkg.fetch.log" >&2
    die "apt-get source $mode $pkg failed"
}

# cmake_build SRC [cmake options...]: configure, build and install a CMake
# project with the project's toolchain into $PREFIX.
cmake_build() {
    local src="$1"
    shift
    local bld="$WORK/build-$(basename "$src")"
    cmake -S "$src" -B "$bld" -G "Unix Makefiles" \
        --toolchain "$TOOLCHAIN" \
        -DMORVA_WIN32_PREFIX="$PREFIX" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DBUILD_SHARED_LIBS=OFF \
        "$@" >"$bld.configure.log" 2>&1 ||
        { tail -n 40 "$bld.configure.log" >&2; die "configure of $(basename "$src") failed"; }
    cmake --build "$bld" -j "$JOBS" >"$bld.build.log" 2>&1 ||
        { tail -n 40 "$bld.build.log" >&2; die "build of $(basename "$src") failed"; }
    cmake --install "$bld" >"$bld.install.log" 2>&1 ||
        { tail -n 40 "$bld.install.log" >&2; die "install of $(basename "$src") failed"; }
}

# autotools_build SRC [configure options...]: the same for a configure
# script, with the toolchain file's compilers and flags (and $CFLAGS).
autotools_build() {
    local src="$1"
    shift
    local flags
    flags="-O2 $(sed -n 's/^set(CMAKE_C_FLAGS_INIT "\(.*\)")/\1/p' "$TOOLCHAIN") ${CFLAGS:-}"
    local bld="$WORK/build-$(basename "$src")"
    mkdir -p "$bld"
    (cd "$bld" && "$src/configure" --host="$HOST" --prefix="$PREFIX" \
        --enable-static --disable-shared \
        CC="$HOST-gcc-posix" CXX="$HOST-g++-posix" CFLAGS="$flags" CXXFLAGS="$flags" \
        PKG_CONFIG="$root/tools/windows/pkg-config" "$@") >"$bld.configure.log" 2>&1 ||
        { tail -n 40 "$bld.configure.log" >&2; die "configure of $(basename "$src") failed"; }
    make -C "$bld" -j "$JOBS" >"$bld.build.log" 2>&1 ||
        { tail -n 40 "$bld.build.log" >&2; die "build of $(basename "$src") failed"; }
    make -C "$bld" install >"$bld.install.log" 2>&1 ||
        { tail -n 40 "$bld.install.log" >&2; die "install of $(basename "$src") failed"; }
}

# ---------------------------------------------------------------- recipes
# Each build_<name> builds and installs one library into $PREFIX; version_<name>
# names the source it builds (part of the stamp).

version_googletest() { dpkg-query -W -f='${Version}' libgtest-dev; }
build_googletest() {
    [ -f /usr/src/googletest/CMakeLists.txt ] || die "libgtest-dev is not installed"
    cp -r /usr/src/googletest "$WORK/googletest-src"
    cmake_build "$WORK/googletest-src" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

version_libpng() { src_version libpng1.6; }
build_libpng() {
    local src
    src="$(fetch_source libpng1.6)"
    cmake_build "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_PROGRAMS=ON
}

version_soundtouch() { src_version soundtouch; }
build_soundtouch() {
    local src
    src="$(fetch_source soundtouch)"
    # The toolchain's -msse2 -mfpmath=sse -mstackrealign are what its SSE
    # paths need on i686.
    cmake_build "$src" -DSOUNDSTRETCH=OFF -DSOUNDTOUCH_DLL=OFF -DOPENMP=OFF
}

# The codecs behind libsndfile's FLAC, Ogg Vorbis and Opus support.
version_libogg() { src_version libogg; }
build_libogg() {
    local src
    src="$(fetch_source libogg)"
    cmake_build "$src" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

version_flac() { src_version flac; }
build_flac() {
    local src
    src="$(fetch_source flac)"
    # No stack protector: it would need libssp beside the DLL.
    cmake_build "$src" -DWITH_OGG=ON -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
        -DWITH_STACK_PROTECTOR=OFF
}

version_libvorbis() { src_version libvorbis; }
build_libvorbis() {
    local src
    src="$(fetch_source libvorbis)"
    cmake_build "$src" -DBUILD_TESTING=OFF
}

version_opus() { src_version opus; }
build_opus() {
    local src
    src="$(fetch_source opus)"
    # Its release tarball lacks a file its CMake build includes: configure.
    # No stack protector and no _FORTIFY_SOURCE: both need libssp.
    CFLAGS="-D_FORTIFY_SOURCE=0" autotools_build "$src" --disable-doc --disable-extra-programs \
        --disable-stack-protector
}

version_libsndfile() { src_version libsndfile; }
build_libsndfile() {
    local src
    src="$(fetch_source libsndfile)"
    # FLAC, Ogg Vorbis and Opus as on Linux; no MP3 (mpg123 and LAME are
    # not built here).
    # FLAC__NO_DLL: FLAC's headers declare DLL imports unless told it is static.
    CFLAGS="-DFLAC__NO_DLL" cmake_build "$src" -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
        -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DBUILD_REGTEST=OFF
}

version_fftw() { src_version fftw3; }
build_fftw() {
    local src
    src="$(fetch_source fftw3 fftw3)"
    # Single precision only (fftw3f), with SSE2 codelets. WITH_OUR_MALLOC
    # (a C define, not a CMake option): FFTW's own 16-byte aligned
    # allocator, as mingw's malloc only guarantees 8 bytes on i686. CFLAGS
    # is added to the toolchain's flags, not put in their place.
    CFLAGS="-DWITH_OUR_MALLOC=1" cmake_build "$src" -DENABLE_FLOAT=ON -DENABLE_SSE=ON \
        -DENABLE_SSE2=ON -DBUILD_TESTS=OFF -DENABLE_THREADS=OFF
}

# The editor's drawing: pixman, FreeType and cairo (image, win32 and FreeType
# font backends). Text is drawn with FreeType from the fonts the DLL carries,
# as on Linux; cairo's win32 font backend is built but not used.
uses_pixman() { echo fetch_orig; }
version_pixman() { src_version pixman; }
build_pixman() {
    local src
    # Debian's diff of this release is missing on the mirrors: the upstream
    # tarball alone (pixman carries no Debian patches of its library code).
    src="$(fetch_orig pixman)"
    # MMX, SSE2 and SSSE3 paths stay on (chosen at run time).
    autotools_build "$src" --disable-openmp --disable-gtk --disable-libpng --disable-arm-iwmmxt
}

version_freetype() { src_version freetype; }
build_freetype() {
    local src
    src="$(fetch_source freetype)"
    # zlib from libz-mingw-w64-dev, not FreeType's own copy (whose symbols
    # would clash with libz.a). The auto-hinter stays: the "slight" hinting
    # of the toolkit's text needs it.
    cmake_build "$src" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

uses_cairo() { echo fetch_orig; }
version_cairo() { src_version cairo; }
build_cairo() {
    local src p
    # The upstream tarball and, of Debian's patches, those of the library
    # code (src/*.c, src/*.h): the others change configure.ac and would need
    # the autotools Debian builds with.
    src="$(fetch_orig cairo --with-debian)"
    while read -r p; do
        p="${p%%#*}"
        [ -n "$p" ] || continue
        if grep -q '^+++ [^/]*/src/.*\.[ch]\b' "$src/debian/patches/$p"; then
            patch -d "$src" -p1 -s <"$src/debian/patches/$p" || die "cairo: patch $p"
        fi
    done <"$src/debian/patches/series"
    # A static cairo has no DllMain to initialise its mutexes: the first call
    # that takes a font-map lock would enter an uninitialised critical
    # section and hang. Initialise them there, as the surface constructors do.
    for p in src/cairo-ft-font.c:_cairo_ft_unscaled_font_map_lock \
        src/cairo-toy-font-face.c:_cairo_toy_font_face_hash_table_lock \
        src/win32/cairo-win32-font.c:_cairo_win32_font_face_hash_table_lock; do
        sed -i "/^${p#*:} (void)\$/{n;s/^{\$/{\n    CAIRO_MUTEX_INITIALIZE ();/}" "$src/${p%%:*}"
        grep -A2 "^${p#*:} (void)\$" "$src/${p%%:*}" | grep -q CAIRO_MUTEX_INITIALIZE ||
            die "cairo: mutex initialisation not added to ${p#*:}"
    done
    # CAIRO_WIN32_STATIC_BUILD: no DLL imports in cairo's headers. configure
    # adds -Wp,-D_FORTIFY_SOURCE=2 (which would make mingw's headers call
    # libssp's __memcpy_chk); only an -U through the preprocessor as well
    # wins over it. SUBDIRS=src: the library alone (its utilities, tests and
    # documentation are not built).
    MAKEFLAGS="SUBDIRS=src" CFLAGS="-DCAIRO_WIN32_STATIC_BUILD -Wp,-U_FORTIFY_SOURCE" \
        autotools_build "$src" \
        --enable-win32 --enable-win32-font --enable-png --enable-ft --disable-fc \
        --disable-xlib --disable-xlib-xrender --disable-xcb --disable-xlib-xcb --disable-xcb-shm \
        --disable-qt --disable-quartz --disable-quartz-font --disable-quartz-image \
        --disable-os2 --disable-beos --disable-drm --disable-gallium --disable-gl \
        --disable-glesv2 --disable-glesv3 --disable-cogl --disable-directfb --disable-vg \
        --disable-egl --disable-glx --disable-wgl --disable-script --disable-ps --disable-pdf \
        --disable-svg --disable-tee --disable-xml --disable-gobject --disable-trace \
        --disable-interpreter --disable-symbol-lookup --disable-valgrind --disable-full-testing \
        --disable-gtk-doc
    # The static cairo needs GDI beside what its .pc file says.
    sed -i 's/^Libs.private:\(.*\)$/Libs.private:\1 -lgdi32 -lmsimg32/' "$PREFIX/lib/pkgconfig/cairo.pc"
    grep -q -- '-lmsimg32' "$PREFIX/lib/pkgconfig/cairo.pc" || die "cairo.pc has no Libs.private"
}

# ---------------------------------------------------------------- main

force=0
want=()
for a in "$@"; do
    case "$a" in
    --force) force=1 ;;
    -h | --help)
        sed -n '2,18p' "$0"
        exit 0
        ;;
    *) want+=("$a") ;;
    esac
done
[ ${#want[@]} -gt 0 ] || want=("${ALL_LIBS[@]}")
for w in "${want[@]}"; do
    declare -F "build_$w" >/dev/null || die "unknown library: $w (known: ${ALL_LIBS[*]})"
done

command -v "$HOST-g++-posix" >/dev/null || die "$HOST-g++-posix is missing (install the packages in tools/windows/packages.txt)"
[ -f "/usr/$HOST/lib/libz.a" ] || die "libz-mingw-w64-dev is missing"

mkdir -p "$PREFIX/.stamps"
WORK=""
cleanup() { if [ -n "$WORK" ] && [ -z "${MORVA_WIN32_KEEP_WORK:-}" ]; then rm -rf "$WORK"; fi; }
trap cleanup EXIT

recipe_hash() {
    local name="$1"
    {
        declare -f "build_$name" cmake_build autotools_build fetch_source
        if declare -F "uses_$name" >/dev/null; then declare -f $("uses_$name"); fi
        "version_$name"
        cat "$TOOLCHAIN" "$root/cmake/toolchains/mingw-w64-i686-project.cmake"
    } | sha256sum | cut -c1-16
}

# The source versions are part of the stamps: apt must know them first.
ensure_deb_src

# A library's stamp also covers the recipes of every library before it in
# ALL_LIBS, so a rebuilt dependency rebuilds what links against it.
declare -A hashes
chain=""
for name in "${ALL_LIBS[@]}"; do
    chain="$(printf '%s\n%s' "$chain" "$(recipe_hash "$name")" | sha256sum | cut -c1-16)"
    hashes[$name]="$chain"
done


for name in "${want[@]}"; do
    hash="${hashes[$name]}"
    stamp="$PREFIX/.stamps/$name"
    if [ "$force" -eq 0 ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$hash" ]; then
        log "$name: up to date"
        continue
    fi
    [ -n "$WORK" ] || WORK="$(mktemp -d "${TMPDIR:-/tmp}/morva-win32-deps.XXXXXX")"
    start=$SECONDS
    log "$name $("version_$name"): building"
    rm -f "$stamp"
    "build_$name"
    echo "$hash" >"$stamp"
    log "$name: done in $((SECONDS - start)) s"
done
