# Included at the end of project() in the Windows cross build (see
# mingw-w64-i686.cmake). Prefer static archives over DLL import libraries so
# find_library()/find_package() never bring in a DLL the plug-in would need
# beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .lib)
