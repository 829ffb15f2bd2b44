# Runs iso-compile on a copy of the fixture folder: TOOL, FIXTURE and WORK are given with -D.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${FIXTURE}/square.iso" "${FIXTURE}/broken.iso" DESTINATION "${WORK}")

function(expect_exit code)
    execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result STREQUAL "${code}")
        message(FATAL_ERROR "iso-compile ${ARGN}: exit ${result}, expected ${code}\n${out}${err}")
    endif()
endfunction()

expect_exit(0 "${WORK}" square.iso)
file(READ "${WORK}/Temp/inter.txt" produced)
file(READ "${FIXTURE}/square.inter.txt" expected)
if(NOT produced STREQUAL expected)
    message(FATAL_ERROR "element file differs:\n${produced}\nexpected:\n${expected}")
endif()

file(REMOVE "${WORK}/Temp/iso.err")
expect_exit(1 "${WORK}" broken.iso)
if(NOT EXISTS "${WORK}/Temp/iso.err")
    message(FATAL_ERROR "a failed check leaves no Temp/iso.err")
endif()
file(READ "${WORK}/Temp/iso.err" errors)
if(NOT errors MATCHES "Unrecognized G code!")
    message(FATAL_ERROR "Temp/iso.err does not name the fault:\n${errors}")
endif()

# A relative FOLDER is the folder seen from the current one, not a folder below itself.
file(REMOVE "${WORK}/Temp/inter.txt")
get_filename_component(parent "${WORK}" DIRECTORY)
get_filename_component(name "${WORK}" NAME)
execute_process(COMMAND "${TOOL}" "${name}" square.iso WORKING_DIRECTORY "${parent}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result STREQUAL "0" OR NOT EXISTS "${WORK}/Temp/inter.txt" OR EXISTS "${WORK}/${name}")
    message(FATAL_ERROR "iso-compile ${name} square.iso in ${parent}: exit ${result}\n${out}${err}")
endif()

# A program folder whose Temp cannot be written: the program is fine, and the message says why.
file(REMOVE_RECURSE "${WORK}/Temp")
file(WRITE "${WORK}/Temp" "a file where the folder should be")
execute_process(COMMAND "${TOOL}" "${WORK}" square.iso RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result STREQUAL "1" OR NOT err MATCHES "square.iso not compiled; .*/Temp cannot be written")
    message(FATAL_ERROR "iso-compile with Temp not writable: exit ${result}\n${out}${err}")
endif()
file(REMOVE "${WORK}/Temp")

expect_exit(2)
expect_exit(2 "${WORK}")
expect_exit(2 "${WORK}/no-such-folder" square.iso)
