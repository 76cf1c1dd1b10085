# Runs the sanitizer canary with one finding and passes only if the run
# fails and the sanitizer's report names the finding.
#
#   cmake -DCANARY=sanitizer_canary -DFINDING=leak -DREPORT=LeakSanitizer -P expect_finding.cmake
execute_process(COMMAND "${CANARY}" "${FINDING}"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(status STREQUAL "0")
    message(FATAL_ERROR "The ${FINDING} finding did not fail the run: a sanitizer that only "
        "reports lets every test pass in spite of it. Check -fno-sanitize-recover and the "
        "sanitizer options of the test preset.\n${output}")
endif()
if(NOT output MATCHES "${REPORT}")
    message(FATAL_ERROR "The run failed (${status}) without the report \"${REPORT}\":\n${output}")
endif()
message(STATUS "${FINDING}: the run failed (${status}) with the report \"${REPORT}\"")
