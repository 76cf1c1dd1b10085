# Installs both libraries, their public headers, a CMake package and a
# pkg-config file, so that another project can find_package(pe_kv) and link
# pe_kv::pe_kv, or build with `pkg-config --cflags --libs pe_kv`
# (pe-kv-host and its manual page are installed where they are built).
# Every path that the installed files hold is relative to where they are, so
# the tree runs from any prefix and may be moved as a whole.
include(CMakePackageConfigHelpers)

install(TARGETS pe_kv_host pe_kv
    EXPORT pe_kvTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The program finds the libraries from where it is, and the plug-in finds the
# host next to it even when it is loaded by path into a program that does
# not link the host itself.
file(RELATIVE_PATH PE_KV_BINDIR_TO_LIBDIR "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
set_target_properties(pe-kv-host PROPERTIES INSTALL_RPATH "$ORIGIN/${PE_KV_BINDIR_TO_LIBDIR}")
set_target_properties(pe_kv PROPERTIES INSTALL_RPATH "$ORIGIN")

install(DIRECTORY "${PROJECT_SOURCE_DIR}/host/"
    DESTINATION ${PE_KV_INSTALL_INCLUDEDIR}/host
    FILES_MATCHING PATTERN "*.h")
install(FILES
    "${PROJECT_SOURCE_DIR}/power/pe_kv/pe_kv_export.h"
    "${PROJECT_SOURCE_DIR}/power/pe_kv/pe_kv_voska3.h"
    "${PROJECT_SOURCE_DIR}/power/pe_kv/pe_kv_zeb.h"
    "${PROJECT_SOURCE_DIR}/power/pe_kv/pe_kv_duv.h"
    DESTINATION ${PE_KV_INSTALL_INCLUDEDIR}/power/pe_kv)

set(PE_KV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pe_kv)
install(EXPORT pe_kvTargets NAMESPACE pe_kv:: DESTINATION ${PE_KV_CMAKE_DIR})
configure_package_config_file(
    "${PROJECT_SOURCE_DIR}/cmake/pe_kvConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/pe_kvConfig.cmake"
    INSTALL_DESTINATION ${PE_KV_CMAKE_DIR})
write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/pe_kvConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/pe_kvConfig.cmake"
    "${PROJECT_BINARY_DIR}/pe_kvConfigVersion.cmake"
    DESTINATION ${PE_KV_CMAKE_DIR})

# pkg-config: the prefix is found from the file's own folder. The compile
# definitions are those that the CMake package gives its consumers, so that
# the two ways of building against the package cannot drift apart.
set(PE_KV_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH PE_KV_PKGCONFIG_TO_PREFIX
    "${CMAKE_INSTALL_PREFIX}/${PE_KV_PKGCONFIG_DIR}" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" PE_KV_PKGCONFIG_TO_PREFIX "${PE_KV_PKGCONFIG_TO_PREFIX}")
set(PE_KV_PKGCONFIG_DEFINITIONS "$<TARGET_PROPERTY:pe_kv_host,INTERFACE_COMPILE_DEFINITIONS>")
set(PE_KV_PKGCONFIG_CFLAGS
    "$<$<BOOL:${PE_KV_PKGCONFIG_DEFINITIONS}>: -D$<JOIN:${PE_KV_PKGCONFIG_DEFINITIONS}, -D>>")
configure_file("${PROJECT_SOURCE_DIR}/cmake/pe_kv.pc.in" "${PROJECT_BINARY_DIR}/pe_kv.pc.in" @ONLY)
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/pe_kv.pc" INPUT "${PROJECT_BINARY_DIR}/pe_kv.pc.in")
install(FILES "${PROJECT_BINARY_DIR}/pe_kv.pc" DESTINATION ${PE_KV_PKGCONFIG_DIR})

# The licence travels with every copy, and the documents that the manual page
# names with it: the formats (with the picture that the report's shows), an
# example design, and the JSON Schemas that a program checks a design or a
# report against.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
    "${PROJECT_SOURCE_DIR}/docs/design-format.md"
    "${PROJECT_SOURCE_DIR}/docs/report-format.md"
    "${PROJECT_SOURCE_DIR}/docs/compare.md"
    "${PROJECT_SOURCE_DIR}/docs/report-example.png"
    "${PROJECT_SOURCE_DIR}/docs/report-100k.png"
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${PROJECT_SOURCE_DIR}/examples/design.json"
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES
    "${PROJECT_SOURCE_DIR}/reference_host/design/design.schema.json"
    "${PROJECT_SOURCE_DIR}/reference_host/report/report.schema.json"
    "${PROJECT_SOURCE_DIR}/reference_host/report/summary.schema.json"
    "${PROJECT_SOURCE_DIR}/reference_host/compare/compare.schema.json"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/pe_kv)
