# Compares the dynamic symbols that LIBRARY defines with the checked-in list
# EXPORTS, one mangled name a line ('#' starts a comment), and fails on any
# symbol missing from the library or added to it. With UPDATE set it rewrites
# the list from the library instead: run that only to accept a deliberate
# change of the interface (scripts/update-abi).
#
#   cmake -DNM=nm -DLIBRARY=libpe_kv.so -DEXPORTS=libpe_kv.exports
#         [-DDESCRIPTION=text] [-DACCEPT=command] [-DUPDATE=ON] -P check_exports.cmake
if(NOT DEFINED ACCEPT)
    set(ACCEPT "scripts/update-abi")
endif()
foreach(variable NM LIBRARY EXPORTS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/run_tool.cmake")

# The defined dynamic symbols, mangled, and in the same order demangled.
function(dynamic_symbols result)
    pe_kv_tool_lines(lines "${NM}" -D --defined-only --format=posix --no-sort ${ARGN} "${LIBRARY}")
    set(names)
    foreach(line IN LISTS lines)
        # posix format: name, type, value, size; demangled names hold blanks,
        # so the name is all but the last three fields.
        if(line MATCHES "^(.+) [A-Za-z] [0-9a-fA-F]+( [0-9a-fA-F]+)?$")
            list(APPEND names "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${result} "${names}" PARENT_SCOPE)
endfunction()

dynamic_symbols(mangled)
dynamic_symbols(demangled --demangle)
list(LENGTH mangled count)
list(LENGTH demangled demangled_count)
if(count EQUAL 0 OR NOT count EQUAL demangled_count)
    message(FATAL_ERROR "cannot read the dynamic symbols of ${LIBRARY}")
endif()
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    list(GET mangled ${index} name)
    list(GET demangled ${index} readable)
    set("readable_${name}" "${readable}")
endforeach()
set(actual ${mangled})
list(REMOVE_DUPLICATES actual)
list(SORT actual)

if(UPDATE)
    get_filename_component(name "${EXPORTS}" NAME_WE)
    set(text "# The dynamic symbols of ${name}.so, mangled, one a line:\n")
    string(APPEND text "# ${DESCRIPTION}\n")
    string(APPEND text "# Checked by tests/abi/check_exports.cmake; regenerate with scripts/update-abi.\n")
    foreach(name IN LISTS actual)
        string(APPEND text "${name}\n")
    endforeach()
    file(WRITE "${EXPORTS}" "${text}")
    message(STATUS "Wrote ${count} symbols to ${EXPORTS}")
    return()
endif()

file(STRINGS "${EXPORTS}" lines)
set(expected)
foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "" AND NOT line MATCHES "^#")
        list(APPEND expected "${line}")
    endif()
endforeach()

set(added ${actual})
list(REMOVE_ITEM added ${expected})
set(missing ${expected})
list(REMOVE_ITEM missing ${actual})

set(report "")
foreach(name IN LISTS added)
    string(APPEND report "  added:   ${name}\n           ${readable_${name}}\n")
endforeach()
foreach(name IN LISTS missing)
    string(APPEND report "  missing: ${name}\n")
endforeach()
if(NOT report STREQUAL "")
    message(FATAL_ERROR "The dynamic symbols of ${LIBRARY} differ from ${EXPORTS}:\n${report}"
        "If the change of interface is intended, accept it with `${ACCEPT}`, "
        "which rewrites the list and the ABI baseline of both libraries, and commit their diff.")
endif()
message(STATUS "${count} dynamic symbols, as listed")
