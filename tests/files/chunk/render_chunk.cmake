# Runs morva-render three times on the real plug-in:
#   1. loads the demo kit into pads 1-4, saves the host chunk (or, with
#      -DSAVE=--save-kit -DLOAD=--load-kit -DSTATE=demo.vdk, a kit file),
#      renders first.wav
#   2. a new run restores that state (no samples given) and renders second.wav
#   3. a run with neither renders third.wav
# first.wav and second.wav must be the same bytes; third.wav must differ (so
# the restore brought the samples back and the render is not silence).
# Called with -DRENDER -DPLUGIN -DKIT -DOUT (and -DEMULATOR for a cross build).

# Unloading the plug-in library strands what the GUI toolkit's static objects
# hold, which LeakSanitizer reports as leaks of an unknown module; the chunk's
# own code is leak-checked by the chunk unit tests.
set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
if(NOT SAVE)
    set(SAVE --save-chunk)
    set(LOAD --load-chunk)
    set(STATE state.chunk)
endif()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
# The notes start after a second: a new instance glides its pad gains from
# where its construction left them, a restored one starts at the stored
# values, and the second lets the glides of both settle.
set(common --plugin ${PLUGIN} --seconds 3.5 --tempo 120
    --note 44100:60:120 --note 55125:61:100 --note 66150:62:90 --note 77175:63:110
    --note 99225:60:70 --note 121275:62:127)

function(render name)
    execute_process(COMMAND ${EMULATOR} ${RENDER} ${common} ${ARGN} --out ${OUT}/${name}.wav
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "morva-render (${name}) failed with ${rc}:\n${out}\n${err}")
    endif()
    message(STATUS "${name}: ${out}")
endfunction()

render(first --sample 1:${KIT}/kick.wav --sample 2:${KIT}/snare.wav
    --sample 3:${KIT}/hat.wav --sample 4:${KIT}/clap.wav ${SAVE} ${OUT}/${STATE})
if(NOT EXISTS ${OUT}/${STATE})
    message(FATAL_ERROR "no ${STATE} was saved")
endif()
render(second ${LOAD} ${OUT}/${STATE})
render(third)

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/first.wav ${OUT}/second.wav
    RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "the restored ${STATE} renders differently")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/first.wav ${OUT}/third.wav
    RESULT_VARIABLE differs)
if(differs EQUAL 0)
    message(FATAL_ERROR "the render with the samples equals the one without")
endif()
