# Included at the end of project() in the Windows cross build (see
# mingw-w64-i686.cmake).

# Prefer static archives over DLL import libraries so find_library() and
# find_package() never bring in a DLL the plug-in would need beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .lib)

# Resource scripts (.rc: version records, icons, dialogs) may be in any
# target's sources.
enable_language(RC)

# morva_host_tool(TARGET VAR): a program the build runs (a generator of
# sources or data) has to run on the build machine, not on Windows. This
# configures a native build of the same tree next to the cross build
# (host-tools/, tests and benchmarks off), builds TARGET there before each
# build, and sets VAR to the native program; the custom command that runs it
# depends on VAR and on the target morva_host_<TARGET>. The native program
# is the same code as in the Linux build, so what it makes is the same bytes.
#
#   if(CMAKE_CROSSCOMPILING)
#       morva_host_tool(morva_artgen MORVA_ARTGEN)
#   else()
#       add_executable(morva_artgen ...)
#       set(MORVA_ARTGEN morva_artgen)
#   endif()
function(morva_host_tool target var)
    if(CMAKE_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
        set(host_build ${CMAKE_BINARY_DIR}/host-tools)
    else()
        message(FATAL_ERROR "morva_host_tool: only for the Morva tree")
    endif()
    if(NOT EXISTS ${host_build}/CMakeCache.txt)
        message(STATUS "Configuring the native build of the host tools in ${host_build}")
        # CMake hands the cross compilers to child processes as CC and CXX.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=RC --unset=MORVA_WIN32_PREFIX
                ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${host_build}
                -DCMAKE_BUILD_TYPE=Release -DMORVA_BUILD_TESTS=OFF -DMORVA_BUILD_BENCH=OFF
                -DMORVA_BUILD_FUZZ=OFF -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${host_build}/bin
            RESULT_VARIABLE result OUTPUT_FILE ${host_build}.configure.log
            ERROR_FILE ${host_build}.configure.log)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "native build of the host tools failed to configure; see ${host_build}.configure.log")
        endif()
    endif()
    set(program ${host_build}/bin/${target})
    # Always asks the native build, which does nothing when the tool is up to date.
    add_custom_target(morva_host_${target}
        COMMAND ${CMAKE_COMMAND} --build ${host_build} --target ${target}
        BYPRODUCTS ${program}
        COMMENT "Native ${target} (host-tools/)"
        VERBATIM)
    set(${var} ${program} PARENT_SCOPE)
endfunction()
