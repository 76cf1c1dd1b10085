# The first of the plug-in's two guards on its exports, checked on its own:
# in the object files, before the version script applies, every definition of
# default visibility must be a member, vtable or type information of an
# exported class, or an instantiation of a template whose owner marks it
# visible (the standard library, Boost, {fmt}), which only the version script
# can keep out. A helper of the library's own with default visibility fails.
#
#   cmake -DREADELF=readelf "-DOBJECTS=a.o|b.o" -P check_hidden_objects.cmake
foreach(variable READELF OBJECTS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

set(exported_class "PE_KV_(VOSKA3|ZEB|DUV)")
set(own_pattern "^((vtable|typeinfo|typeinfo name) for ${exported_class}$|${exported_class}::)")
# A function template's name may start with its return type.
set(foreign_pattern
    "^((vtable|typeinfo|typeinfo name|guard variable) for )?([^ (]+ )?(std|__gnu_cxx|boost|fmt)::")

include("${CMAKE_CURRENT_LIST_DIR}/run_tool.cmake")

string(REPLACE "|" ";" objects "${OBJECTS}")
set(report "")
set(count 0)
foreach(object IN LISTS objects)
    pe_kv_tool_lines(lines "${READELF}" --wide --syms --demangle "${object}")
    foreach(line IN LISTS lines)
        # Num: Value Size Type Bind Vis Ndx Name
        if(NOT line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9]+ [A-Z_]+ +(GLOBAL|WEAK|UNIQUE) +DEFAULT +([A-Z0-9]+) (.*)$")
            continue()
        endif()
        set(section "${CMAKE_MATCH_2}")
        set(name "${CMAKE_MATCH_3}")
        if(section STREQUAL "UND")
            continue()
        endif()
        math(EXPR count "${count} + 1")
        if(NOT name MATCHES "${own_pattern}" AND NOT name MATCHES "${foreign_pattern}")
            get_filename_component(object_name "${object}" NAME)
            string(APPEND report "  ${object_name}: ${name}\n")
        endif()
    endforeach()
endforeach()

if(count EQUAL 0)
    message(FATAL_ERROR "no visible definition found in ${OBJECTS}")
endif()
if(NOT report STREQUAL "")
    message(FATAL_ERROR "Definitions of the library's own with default visibility; "
        "mark only the exported classes with PE_KV_API:\n${report}")
endif()
message(STATUS "${count} visible definitions, all of the exported classes or foreign templates")
