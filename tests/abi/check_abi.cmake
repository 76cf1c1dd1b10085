# Compares the ABI of LIBRARY, as abidw reads it from the library's debug
# information, with the checked-in BASELINE of the same compiler, and fails on
# any change to what the baseline holds: a removed or changed function or
# variable, a changed class size or member offset, a moved virtual slot.
# Additions are left to check_exports.cmake, which fails on every new symbol.
# With UPDATE set it rewrites the baseline instead: run that only to accept a
# deliberate change (scripts/update-abi).
#
#   cmake -DABIDW=abidw -DABIDIFF=abidiff -DLIBRARY=libpe_kv.so -DBASELINE=x.abi
#         -DWORK_DIR=dir [-DACCEPT=command] [-DUPDATE=ON] -P check_abi.cmake
if(NOT DEFINED ACCEPT)
    set(ACCEPT "scripts/update-abi")
endif()
foreach(variable ABIDW ABIDIFF LIBRARY BASELINE WORK_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

# Only what the library exports, without paths or source locations, so that a
# baseline made in one checkout compares with a build of another.
set(abidw_options
    --exported-interfaces-only --drop-undefined-syms
    --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed
    --type-id-style hash)

if(UPDATE)
    execute_process(COMMAND "${ABIDW}" ${abidw_options} --out-file "${BASELINE}" "${LIBRARY}"
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "abidw failed on ${LIBRARY}: ${status}")
    endif()
    message(STATUS "Wrote ${BASELINE}")
    return()
endif()

if(NOT EXISTS "${BASELINE}")
    message(FATAL_ERROR "There is no ABI baseline ${BASELINE} for this compiler. "
        "Make one deliberately with `${ACCEPT}`.")
endif()

get_filename_component(name "${LIBRARY}" NAME)
set(current "${WORK_DIR}/${name}.abi")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${ABIDW}" ${abidw_options} --out-file "${current}" "${LIBRARY}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "abidw failed on ${LIBRARY}: ${status}")
endif()

# abidiff's status is a bit set: 1 error, 2 usage, 4 an ABI change, 8 an
# incompatible one. With additions not reported, any bit fails.
execute_process(COMMAND "${ABIDIFF}" --no-added-syms "${BASELINE}" "${current}"
    OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The ABI of ${LIBRARY} differs from ${BASELINE} (abidiff status "
        "${status}):\n${report}\n"
        "If the change of interface is intended, accept it with `${ACCEPT}`, "
        "which rewrites the ABI baseline and the list of exports of both libraries, and commit their diff.")
endif()
message(STATUS "ABI as in ${BASELINE}")
