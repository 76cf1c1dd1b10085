# Installs the build into STAGING_PREFIX and moves it to PREFIX: from then
# on, a file that holds the path it was installed at no longer works.
include("${CMAKE_CURRENT_LIST_DIR}/install_support.cmake")

get_filename_component(work_dir "${PREFIX}" DIRECTORY)
pe_kv_fresh_folder("${work_dir}")
pe_kv_run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGING_PREFIX}")
file(RENAME "${STAGING_PREFIX}" "${PREFIX}")
