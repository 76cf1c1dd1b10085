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
