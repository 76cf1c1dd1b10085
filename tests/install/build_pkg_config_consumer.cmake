# Builds the consumer program against the installed package as a makefile
# would, with the flags of `pkg-config --cflags --libs pe_kv` and a run path
# to the package's libdir, and runs it.
include("${CMAKE_CURRENT_LIST_DIR}/install_support.cmake")

pe_kv_fresh_folder("${WORK_DIR}")
set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
pe_kv_run("${PKG_CONFIG}" --cflags pe_kv OUTPUT_VARIABLE cflags OUTPUT_STRIP_TRAILING_WHITESPACE)
pe_kv_run("${PKG_CONFIG}" --libs pe_kv OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE)
pe_kv_run("${PKG_CONFIG}" --variable=libdir pe_kv
    OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")
pe_kv_run("${CXX_COMPILER}" -std=c++17 ${cxx_flags} ${cflags}
    "${SOURCE_DIR}/main.cpp" -o "${WORK_DIR}/consumer"
    ${linker_flags} ${libs} "-Wl,-rpath,${libdir}")
pe_kv_run("${WORK_DIR}/consumer")
