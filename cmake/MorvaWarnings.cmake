# morva_warnings(target): the project's warning set for its own code.
# With MORVA_WERROR=ON every one of them is an error (the CI's warnings build).
option(MORVA_WERROR "Treat the project's compiler warnings as errors" OFF)

function(morva_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
            $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
        if(MORVA_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()
