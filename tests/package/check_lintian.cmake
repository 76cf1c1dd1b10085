# lintian's verdict on the Debian package: no error, and each warning that
# is left one of ALLOWED's, which says why it stays; an allowed warning that
# lintian no longer gives is taken off the list, so that it stays exact.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../install/install_support.cmake")

# lintian's status is not its verdict (it is 0 with warnings and may be 0
# with errors under some profiles): the tags are read from its output.
execute_process(COMMAND "${LINTIAN}" --no-cfg "${DEB}"
    OUTPUT_VARIABLE report ERROR_VARIABLE messages RESULT_VARIABLE status)
string(REGEX MATCHALL "(^|\n)[EWX]: [^\n]+" findings "${report}")
if(report STREQUAL "" AND NOT status EQUAL 0)
    message(FATAL_ERROR "lintian failed (${status}): ${messages}")
endif()

file(STRINGS "${ALLOWED}" lines)
set(allowed)
foreach(line IN LISTS lines)
    if(line MATCHES "^([a-z0-9][a-z0-9-]+) +-- ")
        list(APPEND allowed "${CMAKE_MATCH_1}")
    endif()
endforeach()

set(faults "")
set(seen)
foreach(finding IN LISTS findings)
    string(STRIP "${finding}" finding)
    if(NOT finding MATCHES "^([EWX]): [^ ]+: ([a-z0-9-]+)")
        message(FATAL_ERROR "cannot read lintian's line: ${finding}")
    endif()
    list(APPEND seen "${CMAKE_MATCH_2}")
    if(NOT CMAKE_MATCH_1 STREQUAL "W" OR NOT CMAKE_MATCH_2 IN_LIST allowed)
        string(APPEND faults "  ${finding}\n")
    endif()
endforeach()
if(NOT faults STREQUAL "")
    message(FATAL_ERROR "lintian finds in ${DEB}:\n${faults}"
        "Fix the package, or name a warning that must stay with its reason in ${ALLOWED}.")
endif()
foreach(tag IN LISTS allowed)
    if(NOT tag IN_LIST seen)
        message(FATAL_ERROR "lintian no longer warns ${tag}: take it off ${ALLOWED}")
    endif()
endforeach()
