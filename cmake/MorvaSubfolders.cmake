# morva_add_subfolders(): adds every folder below the current one that has a
# CMakeLists.txt, in name order (tests/, bench/ and fuzz/ keep a folder per group).
function(morva_add_subfolders)
    file(GLOB subs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT subs)
    foreach(s ${subs})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${s}
                AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${s}/CMakeLists.txt)
            add_subdirectory(${s})
        endif()
    endforeach()
endfunction()
