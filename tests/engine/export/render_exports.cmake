# morva-render's exports on the real plug-in, sent through the editor channel
# as the editor sends them:
#   --export-midi of the default kit, which has no steps: the empty export's
#   41 bytes (header chunk, then a track of 19 bytes);
#   --prerender of the kit and of pad 3: one pattern at 120 BPM, 88,200 frames
#   of 32-bit stereo (705,600 data bytes after a short header).
# Called with -DRENDER -DPLUGIN -DOUT (and -DEMULATOR for a cross build).

# See tests/files/chunk/render_chunk.cmake: unloading the plug-in strands the GUI
# toolkit's static objects.
set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

function(run)
    execute_process(COMMAND ${EMULATOR} ${RENDER} --plugin ${PLUGIN} --tempo 120 ${ARGN}
        WORKING_DIRECTORY ${OUT} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "morva-render ${ARGN} failed with ${rc}:\n${out}\n${err}")
    endif()
    message(STATUS "${out}")
endfunction()

run(--export-midi ${OUT}/empty.mid)
file(READ ${OUT}/empty.mid bytes HEX)
set(expected "4d546864000000060000000101e04d54726b0000001300ff03074d6f72766120410"
    "0b0000000ff2f00")
string(CONCAT expected ${expected})
if(NOT bytes STREQUAL expected)
    message(FATAL_ERROR "empty.mid holds ${bytes}, expected ${expected}")
endif()
if(EXISTS ${OUT}/morva-render.wav)
    message(FATAL_ERROR "an export alone rendered audio too")
endif()

run(--prerender kit ${OUT}/kit.wav --prerender 3 ${OUT}/pad3.wav)
foreach(name kit pad3)
    if(NOT EXISTS ${OUT}/${name}.wav)
        message(FATAL_ERROR "no ${name}.wav")
    endif()
    file(SIZE ${OUT}/${name}.wav size)
    if(size LESS 705644 OR size GREATER 706624)
        message(FATAL_ERROR "${name}.wav has ${size} bytes, expected 705,600 and a header")
    endif()
endforeach()
