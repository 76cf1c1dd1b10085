# The first of the plug-in's two guards on its exports, checked on its own:
# in the object files, before the version script applies, every definition of
# default visibility must belong to an exported class, or be the library's
# copy of an inline function or template of code that marks itself visible
# (the standard library, Boost, {fmt}, the host), which only the version
# script can keep out. A helper of the library's own with default visibility
# fails, and so does the library's Boost assertion handler.
#
#   cmake -DREADELF=readelf "-DOBJECTS=a.o|b.o" -P check_hidden_objects.cmake
foreach(variable READELF OBJECTS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/run_tool.cmake")

set(exported_classes "^(PE_KV_VOSKA3|PE_KV_ZEB|PE_KV_DUV)$")
set(foreign_owners
    "^(FUNCTION_TYPE|std|__gnu_cxx|boost|fmt|PE|PE_BASE|PE_SHARED_STRING|KMB_HASH_LITE|HOST_[A-Z_]+|GRX_[A-Z_]+|MSG_[A-Z_]+|MEM_INITIALIZER|gen_atoi|gen_itoa)$")

# The outermost name that a mangled symbol belongs to: its namespace or class,
# or the function or variable itself; "std" for the standard library's
# abbreviations, FUNCTION_TYPE for the type information of a function
# type, which clang's undefined behaviour sanitizer emits for indirect calls.
function(owner_of mangled result)
    # The sanitizer's indicator of a global belongs to the global.
    string(REGEX REPLACE "^__odr_asan[._]" "" mangled "${mangled}")
    if(NOT mangled MATCHES "^_Z")
        set(${result} "${mangled}" PARENT_SCOPE)
        return()
    endif()
    string(REGEX REPLACE "^_Z(T[ISVT]|GV)?" "" rest "${mangled}")
    string(REGEX REPLACE "^N[rVKOR]*" "" rest "${rest}")
    if(rest MATCHES "^F")
        set(${result} FUNCTION_TYPE PARENT_SCOPE)
    elseif(rest MATCHES "^S[tabsiod]")
        set(${result} "std" PARENT_SCOPE)
    elseif(rest MATCHES "^([0-9]+)")
        string(LENGTH "${CMAKE_MATCH_1}" digits)
        string(SUBSTRING "${rest}" ${digits} ${CMAKE_MATCH_1} name)
        set(${result} "${name}" PARENT_SCOPE)
    else()
        # An operator at namespace scope, such as a replaced operator new.
        set(${result} "${rest}" PARENT_SCOPE)
    endif()
endfunction()

# Num: Value Size Type Bind Vis Ndx Name, for the visible definitions.
function(visible_definitions object result)
    pe_kv_tool_lines(lines "${READELF}" --wide --syms ${ARGN} "${object}")
    set(names)
    foreach(line IN LISTS lines)
        if(line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9]+ [A-Z_]+ +(GLOBAL|WEAK|UNIQUE) +DEFAULT +([A-Z0-9]+) (.*)$"
           AND NOT CMAKE_MATCH_2 STREQUAL "UND")
            list(APPEND names "${CMAKE_MATCH_3}")
        endif()
    endforeach()
    set(${result} "${names}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" objects "${OBJECTS}")
set(report "")
set(count 0)
foreach(object IN LISTS objects)
    visible_definitions("${object}" mangled_names)
    visible_definitions("${object}" readable_names --demangle)
    list(LENGTH mangled_names object_count)
    if(object_count EQUAL 0)
        continue()
    endif()
    math(EXPR last "${object_count} - 1")
    math(EXPR count "${count} + ${object_count}")
    foreach(index RANGE ${last})
        list(GET mangled_names ${index} mangled)
        owner_of("${mangled}" owner)
        # The library's own handler of failed Boost assertions must never
        # replace the host's.
        if(owner MATCHES "${exported_classes}" OR
           (owner MATCHES "${foreign_owners}" AND NOT mangled MATCHES "^_ZN5boost[0-9]+assertion_failed"))
            continue()
        endif()
        list(GET readable_names ${index} readable)
        get_filename_component(object_name "${object}" NAME)
        string(APPEND report "  ${object_name}: ${readable}\n")
    endforeach()
endforeach()

if(count EQUAL 0)
    message(FATAL_ERROR "no visible definition found in ${OBJECTS}")
endif()
if(NOT report STREQUAL "")
    message(FATAL_ERROR "Definitions of the library's own with default visibility; "
        "mark only the exported classes with PE_KV_API:\n${report}")
endif()
message(STATUS "${count} visible definitions, all of the exported classes or of foreign code")
