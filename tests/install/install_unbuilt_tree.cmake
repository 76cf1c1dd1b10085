# Installing from a build tree that was configured but not built (as a tree
# where scripts/run built only pe-kv-host lacks the manual page) stops before
# it copies anything, and says what to build.
include("${CMAKE_CURRENT_LIST_DIR}/install_support.cmake")

pe_kv_fresh_folder("${WORK_DIR}")
set(build_dir "${WORK_DIR}/build")
set(prefix "${WORK_DIR}/prefix")
pe_kv_run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build_dir}" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    -DPE_KV_BUILD_TESTS=OFF -DPE_KV_BUILD_BENCHMARKS=OFF
    OUTPUT_QUIET)
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build_dir}" --prefix "${prefix}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
    message(FATAL_ERROR "installing an unbuilt tree succeeded:\n${output}")
endif()
foreach(expected "reference_host/pe-kv-host" "libpe_kv.so" "libpe_kv_host.so"
        "Build all of it first" "  cmake --build ${build_dir}\n")
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "installing an unbuilt tree does not say \"${expected}\":\n${output}")
    endif()
endforeach()
if(EXISTS "${prefix}")
    file(GLOB_RECURSE copied "${prefix}/*")
    message(FATAL_ERROR "installing an unbuilt tree copied files before it stopped: ${copied}")
endif()
