# morva_warnings(target): the project's warning set for its own code.
function(morva_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
            $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
    endif()
endfunction()
