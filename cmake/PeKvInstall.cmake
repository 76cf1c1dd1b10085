# Installs both libraries, their public headers and a CMake package, so that
# another project can find_package(pe_kv) and link pe_kv::pe_kv.
include(CMakePackageConfigHelpers)

install(TARGETS pe_kv_host pe_kv
    EXPORT pe_kvTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY "${PROJECT_SOURCE_DIR}/host/"
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/host
    FILES_MATCHING PATTERN "*.h")
install(FILES
    "${PROJECT_SOURCE_DIR}/power/pe_kv/pe_kv_export.h"
    "${PROJECT_SOURCE_DIR}/power/pe_kv/pe_kv_voska3.h"
    "${PROJECT_SOURCE_DIR}/power/pe_kv/pe_kv_zeb.h"
    "${PROJECT_SOURCE_DIR}/power/pe_kv/pe_kv_duv.h"
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/power/pe_kv)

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
