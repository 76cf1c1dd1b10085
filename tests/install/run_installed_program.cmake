# The installed pe-kv-host, run from a folder of its own with no library
# path, gives its version, and its manual page (unless the build has none)
# is there and was written from it.
include("${CMAKE_CURRENT_LIST_DIR}/install_support.cmake")

pe_kv_fresh_folder("${WORK_DIR}")
set(program "${PREFIX}/${BINDIR}/pe-kv-host")

pe_kv_run("${program}" --version WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE version)
string(REGEX MATCH "^[^\n]*" first_line "${version}")
if(NOT first_line STREQUAL "pe-kv-host (pe_kv) ${VERSION}")
    message(FATAL_ERROR "--version begins \"${first_line}\", not with the program, package and version ${VERSION}")
endif()

# help2man read the version from --version, and the page lists every option
# of --help.
if(NOT MANUAL)
    return()
endif()
set(page "${PREFIX}/${MANDIR}/man1/pe-kv-host.1")
if(NOT EXISTS "${page}")
    message(FATAL_ERROR "no manual page at ${page}")
endif()
file(READ "${page}" manual)
if(NOT manual MATCHES "\n\\.TH PE-KV-HOST \"1\" \"[^\"]*\" \"pe_kv ${VERSION}\"")
    string(REGEX MATCH "\n\\.TH [^\n]*" title "${manual}")
    message(FATAL_ERROR "the manual page's title is not that of pe_kv ${VERSION}:${title}")
endif()
pe_kv_run("${program}" --help WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE help)
string(REGEX MATCHALL "--[a-z][a-z-]*" options "${help}")
list(REMOVE_DUPLICATES options)
foreach(option ${options})
    string(REPLACE "-" "\\-" roff_option "${option}")
    string(FIND "${manual}" "${roff_option}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the manual page does not list ${option}")
    endif()
endforeach()

# Every option came out as a tagged paragraph, its description beside it: an
# option that filled its column would be a hanging paragraph (.HP) with the
# description run into its name. The exit statuses of --help are a section
# of their own (a subcommand's, a part of it), and nothing follows them but
# the page's own SEE ALSO.
if(manual MATCHES "\n\\.HP\n([^\n]*)")
    message(FATAL_ERROR "the manual page runs an option into its description: ${CMAKE_MATCH_1}")
endif()
string(REGEX MATCH "\n\\.SH \"EXIT STATUS\"\n(.*)\n\\.SH \"SEE ALSO\"\n" statuses "${manual}")
if(NOT statuses)
    message(FATAL_ERROR "the manual page has no EXIT STATUS section before SEE ALSO")
endif()
set(statuses "\n${CMAKE_MATCH_1}")
string(REGEX MATCHALL "\n\\.TP\n[0-9]+\n" tags "${statuses}")
string(REGEX MATCHALL "\n  [0-9]+  " help_tags "${help}")
list(LENGTH tags count)
list(LENGTH help_tags help_count)
if(count EQUAL 0 OR NOT count EQUAL help_count OR statuses MATCHES "\n\\.(PP|SH)")
    message(FATAL_ERROR "the manual page's exit statuses are not those of --help:${statuses}")
endif()

# SEE ALSO names installed files by the prefix they were installed at
# (INSTALL_PREFIX, before the tree was moved); each of them is in the tree.
string(REGEX MATCH "\n\\.SH \"SEE ALSO\"\n(.*)$" see_also "${manual}")
string(REGEX MATCHALL "\n\\.IR? [^ \n]+" named "${CMAKE_MATCH_1}")
if(NOT named)
    message(FATAL_ERROR "the manual page's SEE ALSO names no file:\n${see_also}")
endif()
foreach(entry ${named})
    string(REGEX REPLACE "^\n\\.IR? " "" path "${entry}")
    string(REPLACE "\\-" "-" path "${path}")
    cmake_path(IS_PREFIX INSTALL_PREFIX "${path}" NORMALIZE inside)
    if(NOT inside)
        message(FATAL_ERROR "SEE ALSO names ${path}, outside the installation prefix ${INSTALL_PREFIX}")
    endif()
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${INSTALL_PREFIX}")
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "SEE ALSO names ${path}, which is not installed")
    endif()
endforeach()
