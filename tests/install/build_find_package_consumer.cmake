# Builds the consumer project against the installed package with
# find_package(pe_kv), and runs it.
include("${CMAKE_CURRENT_LIST_DIR}/install_support.cmake")

pe_kv_fresh_folder("${WORK_DIR}")
pe_kv_run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_PREFIX_PATH=${PREFIX}"
    "-DPE_KV_MAJOR_VERSION=${MAJOR_VERSION}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
pe_kv_run("${CMAKE_COMMAND}" --build "${WORK_DIR}")
pe_kv_run("${WORK_DIR}/consumer")
