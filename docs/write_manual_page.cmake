# Writes pe-kv-host's manual page with help2man, from the program's --help
# and the first line of its --version: help2man would paste the other lines
# of --version (the format versions, which the description of --help gives
# already) into the last section of the page.
#
# cmake -DHELP2MAN=... -DPROGRAM=... -DNAME=... -DINCLUDE=... -DOUTPUT=... -P write_manual_page.cmake
execute_process(COMMAND "${PROGRAM}" --version
    OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --version failed: ${status}")
endif()
string(REGEX MATCH "^[^\n]*" version_line "${version}")
execute_process(COMMAND "${HELP2MAN}" --no-info --section=1 "--name=${NAME}"
        "--include=${INCLUDE}" "--version-string=${version_line}" "--output=${OUTPUT}"
        "${PROGRAM}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man failed: ${status}")
endif()

file(READ "${OUTPUT}" page)
string(FIND "${page}" "\n.SS \"Exit status:\"\n" at)
if(at EQUAL -1)
    message(FATAL_ERROR "help2man wrote no \"Exit status:\" list from --help into ${OUTPUT}")
endif()
string(REPLACE "\n.SS \"Exit status:\"\n" "\n.SH \"EXIT STATUS\"\n" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
