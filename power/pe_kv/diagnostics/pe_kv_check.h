#pragma once

#include "host/msg_internal_error.h"
#include "power/pe_kv/diagnostics/pe_kv_module_tag.h"

// Reports `condition`, exactly as written, as a host internal error when it
// does not hold. The report does not return. __FILE__ names the source
// relative to the repository (the build maps its prefix away).
#define PE_KV_CHECK(condition)                                                                     \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::MSG_INTERNAL_ERROR::report(#condition, PE_KV_MODULE, __FILE__, __LINE__);            \
        }                                                                                          \
    } while (false)
