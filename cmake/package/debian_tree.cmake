# Run by CPack on each package's staged tree before it packs it (see
# cmake/PeKvPackage.cmake): compresses the manual pages with gzip -9n, as
# Debian's policy asks (no name or time stamp, so that the same release gives
# the same bytes), and gives the documentation folder named after the package
# the copyright file and the package's change log in Debian's format, which
# points at the project's own (CHANGELOG.md, installed with the documents).
set(prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(pe_kv_gzip file)
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip -9n ${file} failed: ${status}")
    endif()
endfunction()

file(GLOB pages "${prefix}/${CPACK_PE_KV_MANDIR}/man*/*.[1-9]")
if(NOT pages)
    message(FATAL_ERROR "no manual page staged under ${prefix}/${CPACK_PE_KV_MANDIR}")
endif()
foreach(page IN LISTS pages)
    pe_kv_gzip("${page}")
endforeach()

set(package_docdir "${prefix}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${package_docdir}")
file(COPY_FILE "${CPACK_PE_KV_COPYRIGHT}" "${package_docdir}/copyright")
file(WRITE "${package_docdir}/changelog" "\
${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}: its changes are listed in
    ${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_PE_KV_DOCDIR}/CHANGELOG.md.

 -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_PE_KV_DATE}
")
pe_kv_gzip("${package_docdir}/changelog")
