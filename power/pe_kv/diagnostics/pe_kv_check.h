#pragma once

#include "host/msg_internal_error.h"
#include "power/pe_kv/diagnostics/pe_kv_module_tag.h"

// Reports `condition`, exactly as written, as a host internal error when it
// does not hold, from the file and line where it is written. The report does
// not return. __FILE__ names the source relative to the repository (the build
// maps its prefix away).
#define PE_KV_CHECK(condition)                                                                     \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            PE_KV_FAIL(#condition);                                                                \
        }                                                                                          \
    } while (false)

// Reports `message`, a fixed text, from the line where it is written. Does not
// return.
#define PE_KV_FAIL(message) ::MSG_INTERNAL_ERROR::report(message, PE_KV_MODULE, __FILE__, __LINE__)
