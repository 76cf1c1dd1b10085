# The release's packages, made by CPack from what the installation holds
# (scripts/package): a Debian package, pe-kv_<version>_<arch>.deb, and a
# .tar.gz of the same tree, both rooted at usr/. The tree runs from wherever
# it is unpacked, as an installation does from any prefix.
set(CPACK_PACKAGE_NAME pe-kv)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "pe_kv maintainers")
set(CPACK_PACKAGE_CONTACT "pe_kv maintainers <maintainers@users.noreply.c-seed-74d284e2.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "power elements of the KV hard-IP blocks, and a reference host")
set(CPACK_PACKAGE_DESCRIPTION "\
The plug-in library of the power elements PE_KV_VOSKA3, PE_KV_ZEB and
PE_KV_DUV for a device power-analysis engine, with a stand-in for the
engine's host library, their headers, a CMake package and a pkg-config file.
.
pe-kv-host reads a design in JSON, runs it through the plug-in as the
engine does, and writes its power report as text, JSON, CSV or HTML.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
# What Debian's policy asks of every package's tree, done to the staged
# files of both: the manual page compressed, the copyright file and a change
# log in the package's own documentation folder. CPack hands the
# script only the variables that start with CPACK_.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/package/debian_tree.cmake")
set(CPACK_PE_KV_COPYRIGHT "${PROJECT_SOURCE_DIR}/cmake/package/copyright")
set(CPACK_PE_KV_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_PE_KV_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
# The date of the package's change-log entry: SOURCE_DATE_EPOCH's when it is
# set, for a reproducible build.
string(TIMESTAMP CPACK_PE_KV_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are those of the shared libraries that the programs and
# libraries link (dpkg-shlibdeps), and the package declares its own two for
# the packages built against them: any release from this one on serves, since
# a library's soname changes when its interface breaks.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The loader's cache is updated by dpkg's ldconfig trigger, as Debian asks,
# and not by maintainer scripts that call ldconfig, which CPack writes unless
# the package brings scripts of its own.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/cmake/package/triggers"
    "${PROJECT_SOURCE_DIR}/cmake/package/postinst"
    "${PROJECT_SOURCE_DIR}/cmake/package/postrm")

include(CPack)
