# Shared by the steps of the install test, which run from ctest as CMake
# scripts: every step fails at its first failing command.

# Nothing that a step runs may find the libraries but through the run paths
# of the installed files.
unset(ENV{LD_LIBRARY_PATH})

# Runs a command and fails the step unless it exits with status 0. Options
# after the command, as for execute_process (WORKING_DIRECTORY,
# OUTPUT_VARIABLE, ...), are passed on; a macro, so that output variables
# are the caller's.
macro(pe_kv_run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE pe_kv_run_status)
    if(NOT pe_kv_run_status EQUAL 0)
        message(FATAL_ERROR "failed (${pe_kv_run_status}): ${ARGN}")
    endif()
endmacro()

# Makes an empty folder, removing whatever an earlier run left there.
function(pe_kv_fresh_folder folder)
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
endfunction()
