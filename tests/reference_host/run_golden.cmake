# Runs pe-kv-host on DESIGN with the options in ARGS, expects the exit status
# STATUS, and compares the report with the golden file GOLDEN, whose name
# ends in the format's name (.json, .csv, .html; .txt for the text report).
# With the environment variable PE_KV_UPDATE_GOLDEN=1 it writes the golden
# file instead, for a deliberate change of the report. The design is named
# as a user in its folder names it, and the program's version is "@version"
# in the golden file, so that neither the checkout's place nor a release
# changes it. With
# -DVALIDATE="python3;validate_json.py;SCHEMA", a JSON report is validated
# against its schema too.
#
# The line of an internal error is not pinned, so that a comment added above
# a check breaks nothing. For a report from the library's own sources
# (power/pe_kv/) the golden holds "@message" in its place, and the reported
# line of the reported file must hold the reported message: the condition or
# fixed text as the check writes it, or the format that the element's kind
# text was filled into. A line in the stand-in host's sources, whose messages
# are built from several places, becomes "@any".
cmake_minimum_required(VERSION 3.25)
foreach(variable EXECUTABLE DESIGN GOLDEN STATUS OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "run_golden.cmake needs -D${variable}=...")
    endif()
endforeach()
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

# Sets `out` to the offsets at which the lines of `text` start, and one past
# its end. Offsets are numbers, so the list is safe whatever the text holds.
function(pe_kv_line_starts text out)
    set(starts 0)
    set(offset 0)
    set(rest "${text}")
    while(TRUE)
        string(FIND "${rest}" "\n" newline)
        if(newline EQUAL -1)
            break()
        endif()
        math(EXPR offset "${offset} + ${newline} + 1")
        math(EXPR after "${newline} + 1")
        string(SUBSTRING "${rest}" ${after} -1 rest)
        list(APPEND starts ${offset})
    endwhile()
    string(LENGTH "${text}" length)
    if(NOT offset EQUAL length)
        list(APPEND starts ${length})
    endif()
    set(${out} "${starts}" PARENT_SCOPE)
endfunction()

# Sets `out` to line `number` (from 1) of `text`, without its line break;
# `starts` is its pe_kv_line_starts.
function(pe_kv_line text starts number out)
    math(EXPR begin_index "${number} - 1")
    list(GET starts ${begin_index} begin)
    list(GET starts ${number} end)
    math(EXPR length "${end} - ${begin}")
    string(SUBSTRING "${text}" ${begin} ${length} line)
    string(REGEX REPLACE "\r?\n$" "" line "${line}")
    set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Whether `written` occurs in `text` as a whole, not as part of a longer name,
# overlapping the characters from `first` to before `last`.
function(pe_kv_occurs_over text written first last out)
    set(${out} FALSE PARENT_SCOPE)
    string(LENGTH "${written}" written_length)
    string(LENGTH "${text}" text_length)
    set(start 0)
    while(start LESS text_length)
        string(SUBSTRING "${text}" ${start} -1 rest)
        string(FIND "${rest}" "${written}" found)
        if(found EQUAL -1)
            return()
        endif()
        math(EXPR begin "${start} + ${found}")
        math(EXPR end "${begin} + ${written_length}")
        set(whole TRUE)
        if(begin GREATER 0 AND written MATCHES "^[A-Za-z0-9_]")
            math(EXPR before "${begin} - 1")
            string(SUBSTRING "${text}" ${before} 1 character)
            if(character MATCHES "[A-Za-z0-9_]")
                set(whole FALSE)
            endif()
        endif()
        if(end LESS text_length AND written MATCHES "[A-Za-z0-9_]$")
            string(SUBSTRING "${text}" ${end} 1 character)
            if(character MATCHES "[A-Za-z0-9_]")
                set(whole FALSE)
            endif()
        endif()
        if(whole AND begin LESS last AND end GREATER first)
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        math(EXPR start "${begin} + 1")
    endwhile()
endfunction()

# Fails unless line `number` of the library source `file` holds `message`, or
# the format that `kind_text` was filled into to make it, whole: the library
# writes every check on one line, since compilers differ in which line of a
# macro call over several lines they report.
function(pe_kv_expect_message_at file number message kind_text)
    set(path "${source_dir}/${file}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${file}:${number}: no such source for \"${message}\"")
    endif()
    file(READ "${path}" source)
    pe_kv_line_starts("${source}" starts)
    list(LENGTH starts count)
    math(EXPR lines "${count} - 1")
    if(number LESS 1 OR number GREATER lines)
        message(FATAL_ERROR "${file}:${number}: no such line for \"${message}\"")
    endif()
    pe_kv_line("${source}" "${starts}" ${number} reported)
    string(REGEX REPLACE "[ \t]+" " " line "${reported}")
    string(STRIP "${line}" line)
    string(LENGTH "${line}" length)
    set(written "${message}")
    if(NOT kind_text STREQUAL "")
        string(FIND "${message}" "${kind_text}" kind_at)
        if(NOT kind_at EQUAL -1)
            string(REPLACE "${kind_text}" "%s" written "${message}")
        endif()
    endif()
    pe_kv_occurs_over("${line}" "${message}" 0 ${length} found)
    if(NOT found)
        pe_kv_occurs_over("${line}" "${written}" 0 ${length} found)
    endif()
    if(NOT found)
        message(FATAL_ERROR
            "${file}:${number} does not hold \"${message}\"; the line reads:\n  ${reported}")
    endif()
endfunction()

# Checks every internal error of the report `text` in `format` against the
# library's sources and sets `out` to the report with its lines left out.
function(pe_kv_unpin_lines text format out)
    if(format STREQUAL "json")
        string(JSON elements LENGTH "${text}" elements)
        if(elements GREATER 0)
            math(EXPR last "${elements} - 1")
            foreach(index RANGE ${last})
                string(JSON type TYPE "${text}" elements ${index} internal_error)
                if(type STREQUAL "OBJECT")
                    string(JSON file GET "${text}" elements ${index} internal_error file)
                    string(JSON line GET "${text}" elements ${index} internal_error line)
                    string(JSON message GET "${text}" elements ${index} internal_error message)
                    string(JSON kind_text GET "${text}" elements ${index} kind_text)
                    if(file MATCHES "^power/pe_kv/")
                        pe_kv_expect_message_at("${file}" ${line} "${message}" "${kind_text}")
                    endif()
                endif()
            endforeach()
        endif()
        string(REGEX REPLACE "(\"file\":\"power/pe_kv/[^\"]*\",\"line\":)[0-9]+" "\\1\"@message\""
            text "${text}")
        string(REGEX REPLACE "(\"file\":\"[^\"]*\",\"line\":)[0-9]+" "\\1\"@any\"" text "${text}")
    elseif(format STREQUAL "csv")
        # The CSV report names no source.
    else()
        # "  kind  TEXT" (with " (NUMBER)" after a named kind) starts what the
        # internal error of the element, further down, is checked with.
        pe_kv_line_starts("${text}" starts)
        list(LENGTH starts count)
        math(EXPR lines "${count} - 1")
        set(kind_text "")
        foreach(at RANGE 1 ${lines})
            pe_kv_line("${text}" "${starts}" ${at} line)
            if(line MATCHES "^  kind +([^ ]+)")
                set(kind_text "${CMAKE_MATCH_1}")
            elseif(line MATCHES "^  internal error +[a-z_]+: [^:]+: (power/pe_kv/[^:]+):([0-9]+): (.*)$")
                pe_kv_expect_message_at("${CMAKE_MATCH_1}" ${CMAKE_MATCH_2} "${CMAKE_MATCH_3}"
                    "${kind_text}")
            endif()
        endforeach()
        string(REGEX REPLACE "(\n  internal error +[a-z_]+: [^:\n]+: power/pe_kv/[^:\n]+):[0-9]+:"
            "\\1:@message:" text "${text}")
        string(REGEX REPLACE "(\n  internal error +[a-z_]+: [^:\n]+: [^:\n]+):[0-9]+:" "\\1:@any:"
            text "${text}")
        # The summary's errors by check, and the HTML report's, name the
        # checks that the detail of their elements names, and that the JSON
        # report's golden file checks.
        string(REGEX REPLACE "(power/pe_kv/[A-Za-z0-9_./]+):[0-9]+:" "\\1:@message:" text
            "${text}")
        string(REGEX REPLACE "([a-z_]+/[A-Za-z0-9_./]+\\.(cpp|h)):[0-9]+:" "\\1:@any:" text
            "${text}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

separate_arguments(arguments UNIX_COMMAND "${ARGS}")
file(REMOVE "${OUTPUT}")
get_filename_component(design_folder "${DESIGN}" DIRECTORY)
get_filename_component(design_name "${DESIGN}" NAME)
execute_process(
    COMMAND "${EXECUTABLE}" "${design_name}" ${arguments} --output "${OUTPUT}"
    WORKING_DIRECTORY "${design_folder}"
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}:\n${errors}")
endif()
# The format is the golden file's extension, but for the text report's
# ".txt": a new format needs no line here.
get_filename_component(format "${GOLDEN}" LAST_EXT)
string(SUBSTRING "${format}" 1 -1 format)
if(format STREQUAL "txt")
    set(format text)
endif()
if(format STREQUAL "json" AND DEFINED VALIDATE)
    execute_process(COMMAND ${VALIDATE} "${OUTPUT}"
        RESULT_VARIABLE invalid
        OUTPUT_VARIABLE validation
        ERROR_VARIABLE validation)
    if(invalid)
        message(FATAL_ERROR "the report does not follow its schema:\n${validation}")
    endif()
endif()
execute_process(COMMAND "${EXECUTABLE}" --version
    OUTPUT_VARIABLE version_text
    RESULT_VARIABLE version_status)
if(NOT version_status EQUAL 0 OR NOT version_text MATCHES "^pe-kv-host \\(pe_kv\\) ([^\n]+)\n")
    message(FATAL_ERROR "pe-kv-host --version gives no version:\n${version_text}")
endif()
set(version "${CMAKE_MATCH_1}")
file(READ "${OUTPUT}" report)
pe_kv_unpin_lines("${report}" ${format} report)
string(REPLACE "pe-kv-host ${version}" "pe-kv-host @version" report "${report}")
string(REPLACE "\"version\": \"${version}\"" "\"version\": \"@version\"" report "${report}")
set(compared "${OUTPUT}.compared")
file(WRITE "${compared}" "${report}")
if("$ENV{PE_KV_UPDATE_GOLDEN}" STREQUAL "1")
    file(COPY_FILE "${compared}" "${GOLDEN}")
    message(STATUS "updated ${GOLDEN}")
    return()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${compared}" "${GOLDEN}"
    RESULT_VARIABLE different)
if(different)
    execute_process(COMMAND diff -u "${GOLDEN}" "${compared}")
    message(FATAL_ERROR "the report differs from ${GOLDEN}")
endif()
