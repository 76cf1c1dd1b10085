# Runs pe-kv-host on DESIGN with the options in ARGS, expects the exit status
# STATUS, and compares the report with the golden file GOLDEN. With the
# environment variable PE_KV_UPDATE_GOLDEN=1 it writes the golden file
# instead, for a deliberate change of the report.
foreach(variable EXECUTABLE DESIGN GOLDEN STATUS OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "run_golden.cmake needs -D${variable}=...")
    endif()
endforeach()
separate_arguments(arguments UNIX_COMMAND "${ARGS}")
file(REMOVE "${OUTPUT}")
execute_process(
    COMMAND "${EXECUTABLE}" "${DESIGN}" ${arguments} --output "${OUTPUT}"
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}:\n${errors}")
endif()
if("$ENV{PE_KV_UPDATE_GOLDEN}" STREQUAL "1")
    file(COPY_FILE "${OUTPUT}" "${GOLDEN}")
    message(STATUS "updated ${GOLDEN}")
    return()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${GOLDEN}"
    RESULT_VARIABLE different)
if(different)
    execute_process(COMMAND diff -u "${GOLDEN}" "${OUTPUT}")
    message(FATAL_ERROR "the report differs from ${GOLDEN}")
endif()
