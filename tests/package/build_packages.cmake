# Makes the Debian package and the tarball of the build with CPack, as
# scripts/package does, into WORK_DIR/packages.
include("${CMAKE_CURRENT_LIST_DIR}/../install/install_support.cmake")

pe_kv_fresh_folder("${WORK_DIR}")
pe_kv_run("${CPACK}" --config "${CONFIG}" -B "${WORK_DIR}/packages" OUTPUT_QUIET)
foreach(package "${DEB}" "${TGZ}")
    if(NOT EXISTS "${package}")
        message(FATAL_ERROR "CPack made no ${package}")
    endif()
endforeach()
