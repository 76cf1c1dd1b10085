# The installed tree: the files a user and a consumer need are there, the
# headers are in the project's own folder and nowhere else, and every
# program and library finds what it links from where it is installed, never
# from the build or source tree.
include("${CMAKE_CURRENT_LIST_DIR}/install_support.cmake")

foreach(file
        ${BINDIR}/pe-kv-host
        ${LIBDIR}/libpe_kv.so ${LIBDIR}/libpe_kv_host.so
        ${INCLUDEDIR}/pe_kv/host/pe.h
        ${INCLUDEDIR}/pe_kv/power/pe_kv/pe_kv_export.h
        ${INCLUDEDIR}/pe_kv/power/pe_kv/pe_kv_voska3.h
        ${INCLUDEDIR}/pe_kv/power/pe_kv/pe_kv_zeb.h
        ${INCLUDEDIR}/pe_kv/power/pe_kv/pe_kv_duv.h
        ${LIBDIR}/cmake/pe_kv/pe_kvConfig.cmake
        ${LIBDIR}/pkgconfig/pe_kv.pc
        ${DOCDIR}/LICENSE
        ${DOCDIR}/CHANGELOG.md
        ${DOCDIR}/design-format.md
        ${DOCDIR}/report-format.md
        ${DOCDIR}/compare.md
        ${DOCDIR}/report-example.png
        ${DOCDIR}/report-100k.png
        ${DOCDIR}/examples/design.json
        ${DATADIR}/pe_kv/design.schema.json
        ${DATADIR}/pe_kv/report.schema.json
        ${DATADIR}/pe_kv/summary.schema.json
        ${DATADIR}/pe_kv/compare.schema.json)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

file(GLOB include_entries RELATIVE "${PREFIX}/${INCLUDEDIR}" "${PREFIX}/${INCLUDEDIR}/*")
if(NOT include_entries STREQUAL "pe_kv")
    message(FATAL_ERROR "${INCLUDEDIR} holds ${include_entries}, not only the folder pe_kv")
endif()

file(GLOB binaries "${PREFIX}/${BINDIR}/*" "${PREFIX}/${LIBDIR}/*.so.*")
foreach(binary ${binaries})
    pe_kv_run("${READELF}" --dynamic "${binary}" OUTPUT_VARIABLE dynamic)
    string(REGEX MATCHALL "(RPATH|RUNPATH)[^\n]*" run_paths "${dynamic}")
    foreach(tree "${BUILD_DIR}" "${SOURCE_DIR}")
        string(FIND "${run_paths}" "${tree}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${binary} looks for libraries in ${tree}: ${run_paths}")
        endif()
    endforeach()
    pe_kv_run(ldd "${binary}" OUTPUT_VARIABLE libraries)
    if(libraries MATCHES "not found")
        message(FATAL_ERROR "${binary} does not find every library it links:\n${libraries}")
    endif()
endforeach()
