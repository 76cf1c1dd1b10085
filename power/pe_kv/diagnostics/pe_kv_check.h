#pragma once

#include "host/msg_internal_error.h"
#include "power/pe_kv/diagnostics/pe_kv_module_tag.h"
#include "power/pe_kv/diagnostics/pe_kv_source_location.h"

// Reports `condition`, exactly as written, as a host internal error when it
// does not hold. The report does not return. __FILE__ names the source
// relative to the repository (the build maps its prefix away).
#define PE_KV_CHECK(condition) PE_KV_CHECK_REPORT_(!(condition), #condition, PE_KV_HERE)

// The same, reporting from `where`: for code that the element classes share.
#define PE_KV_CHECK_AT(condition, where) PE_KV_CHECK_REPORT_(!(condition), #condition, where)

#define PE_KV_CHECK_REPORT_(failed, condition_text, where)                                         \
    do {                                                                                           \
        if (failed) {                                                                              \
            const PE_KV_SOURCE_LOCATION pe_kv_check_where = (where);                               \
            ::MSG_INTERNAL_ERROR::report(condition_text, PE_KV_MODULE, pe_kv_check_where.m_file,   \
                                         pe_kv_check_where.m_line);                                \
        }                                                                                          \
    } while (false)
