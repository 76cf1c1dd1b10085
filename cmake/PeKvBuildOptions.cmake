# Build options that every target of the project gets, as usage requirements
# of the target itself rather than global flags.
function(pe_kv_set_build_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(PE_KV_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # Reports name their sources relative to the repository, never by the
    # build machine's path.
    target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
endfunction()

# A shared library that exports only what its export macro marks.
function(pe_kv_set_hidden_visibility target)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        POSITION_INDEPENDENT_CODE ON)
endfunction()

# clang links its sanitizer runtimes into executables only, unless it is told
# to use the shared ones (-shared-libsan), as shared libraries linked with
# --no-undefined need. The executables and libraries of such a build then
# have to find the runtimes where clang keeps them, the libraries also when
# they are loaded on their own (as ldd and dlopen do), installed or not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_EXE_LINKER_FLAGS MATCHES "-shared-libsan")
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-runtime-dir
        OUTPUT_VARIABLE PE_KV_SANITIZER_RUNTIME_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,-rpath,${PE_KV_SANITIZER_RUNTIME_DIR}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-rpath,${PE_KV_SANITIZER_RUNTIME_DIR}")
endif()

# abidiff reads a library's interface from its debugging information: the
# libraries whose interface tests/abi checks keep all of it even in the
# builds that keep line tables only (the sanitizer presets).
function(pe_kv_keep_interface_types target)
    target_compile_options(${target} PRIVATE -g)
endfunction()
