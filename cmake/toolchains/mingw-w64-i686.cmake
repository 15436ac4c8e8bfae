# Cross build for 32-bit Windows with Debian's mingw-w64 (posix thread model).
#
#   tools/windows/build-deps.sh            # once: static libraries into the deps prefix
#   cmake -S . -B build-win32 --toolchain cmake/toolchains/mingw-w64-i686.cmake
#   cmake --build build-win32 -j8          # -> build-win32/Morva.dll
#
# The deps prefix is MORVA_WIN32_PREFIX (cache variable, or the environment
# variable of the same name); by default ~/.cache/morva-win32, the place
# tools/windows/build-deps.sh installs to.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MORVA_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVA_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${MORVA_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MORVA_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# The toolchain file is read again for every try_compile; keep the prefix
# there too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MORVA_WIN32_PREFIX)
if(NOT MORVA_WIN32_PREFIX)
    if(DEFINED ENV{MORVA_WIN32_PREFIX})
        set(MORVA_WIN32_PREFIX "$ENV{MORVA_WIN32_PREFIX}")
    else()
        set(MORVA_WIN32_PREFIX "$ENV{HOME}/.cache/morva-win32")
    endif()
endif()
set(MORVA_WIN32_PREFIX "${MORVA_WIN32_PREFIX}" CACHE PATH "Prefix of the Windows static libraries")

# Libraries and headers come from the deps prefix and mingw's own sysroot
# only, never from the Linux system.
set(CMAKE_FIND_ROOT_PATH ${MORVA_WIN32_PREFIX} /usr/${MORVA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config: the wrapper searches only the two prefixes and always answers
# for static linking (so libpng brings -lz along, and so on).
get_filename_component(_morva_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(PKG_CONFIG_EXECUTABLE "${_morva_root}/tools/windows/pkg-config" CACHE FILEPATH "")
set(ENV{MORVA_WIN32_PREFIX} "${MORVA_WIN32_PREFIX}")

# SSE2 arithmetic: single-precision results then match the x86-64 build
# (no x87 excess precision), and the stack is realigned on entry because a
# 32-bit Windows host only keeps it 4-byte aligned. _USE_MATH_DEFINES: mingw's
# <cmath> gives M_PI and friends in strict C++20 only with it (glibc always
# does).
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign -D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign -D_USE_MATH_DEFINES")

# No compiler runtime DLLs: libgcc, libstdc++ and winpthread go inside.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Programs built here run under Wine (tests, their discovery, the host).
set(CMAKE_CROSSCOMPILING_EMULATOR "${_morva_root}/tools/windows/wine-run" CACHE FILEPATH "")

# Settings that need the platform files loaded first (they run at the end
# of project()).
set(CMAKE_PROJECT_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-i686-project.cmake")

# There is no Google Benchmark and no libFuzzer for this target.
set(MORVA_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks")
set(MORVA_BUILD_FUZZ OFF CACHE BOOL "Build the fuzz targets")
