# Unpacks the Debian package (KIND deb, with dpkg-deb, as the package
# manager would lay it out) or the tarball (KIND tgz) into a folder of the
# test's own, and runs the unpacked pe-kv-host on the example with no library
# path: its report must be the golden one.
include("${CMAKE_CURRENT_LIST_DIR}/../install/install_support.cmake")

set(root "${WORK_DIR}/${KIND}-unpacked")
pe_kv_fresh_folder("${root}")
if(KIND STREQUAL "deb")
    pe_kv_run("${DPKG_DEB}" --extract "${DEB}" "${root}")
    set(tree "${root}")
else()
    file(ARCHIVE_EXTRACT INPUT "${TGZ}" DESTINATION "${root}")
    set(tree "${root}/${TGZ_FOLDER}")
endif()
set(program "${tree}/usr/bin/pe-kv-host")
if(NOT EXISTS "${program}")
    message(FATAL_ERROR "the ${KIND} package holds no usr/bin/pe-kv-host")
endif()
pe_kv_run("${CMAKE_COMMAND}" "-DEXECUTABLE=${program}"
    "-DDESIGN=${DESIGN}" "-DGOLDEN=${GOLDEN}" -DSTATUS=0 "-DARGS=--format json"
    "-DOUTPUT=${WORK_DIR}/${KIND}-example.report.json"
    -P "${RUN_GOLDEN}")
