# The first rule of the installation: a build tree where only some targets
# were built (scripts/run builds pe-kv-host alone) must not install a program
# without the libraries or the page that go with it. Before anything is
# copied, the installation checks that every file it copies from the build
# is there, and otherwise names what is missing and the build that makes it.
# Included before the folders that install, whose rules run in their order.
set(PE_KV_BUILT_FOR_INSTALL
    "$<TARGET_FILE:pe_kv_host>" "$<TARGET_FILE:pe_kv>" "$<TARGET_FILE:pe-kv-host>")
if(PE_KV_BUILD_MANUAL)
    list(APPEND PE_KV_BUILT_FOR_INSTALL "${PROJECT_BINARY_DIR}/docs/pe-kv-host.1")
endif()
list(JOIN PE_KV_BUILT_FOR_INSTALL "]==] [==[" PE_KV_BUILT_FOR_INSTALL_ITEMS)
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/pe_kv_install_check.cmake" CONTENT "\
set(missing)
foreach(file IN ITEMS [==[${PE_KV_BUILT_FOR_INSTALL_ITEMS}]==])
    if(NOT EXISTS \"\${file}\")
        list(APPEND missing \"\${file}\")
    endif()
endforeach()
if(missing)
    list(JOIN missing \"\\n  \" missing)
    message(FATAL_ERROR \"Nothing was installed: the build tree ${PROJECT_BINARY_DIR} \"
        \"lacks what the installation copies:\\n  \${missing}\\n\"
        \"Build all of it first, then install again:\n  cmake --build ${PROJECT_BINARY_DIR}\")
endif()
")
install(SCRIPT "${PROJECT_BINARY_DIR}/pe_kv_install_check.cmake")
