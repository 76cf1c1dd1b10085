#pragma once

#include <cstdint>

#include "host/host_export.h"

// Every service of the stand-in host that a power element can call. Each one
// announces itself to HOST_PROBE on entry, before it does anything else, so
// that a test can see which services an operation used, in which order, and
// can make any one of them fail.
enum class HOST_CALL : std::uint8_t
{
    PE_CONSTRUCTOR,
    PE_COPY_CONSTRUCTOR,
    PE_DESTRUCTOR,
    PE_GET_TYPE_STR,
    PE_GET_ATTRIBUTE_VALUE_BY_KIND,
    PE_GET_ATTRIBUTE_VALUE_BY_NAME,
    PE_GET_DATARATE_FROM_STRING,
    PE_SET_TOGGLE_RATE,
    PE_MOVE_TO_MICRO_TNODE,
    PE_GET_VEXO_INFO,
    PE_GET_GLOBAL_HEAT_SOURCE,
    PE_IS_VID_BIN,
    PE_ANNOTATE_POWER_IPPWRMOD,
    KMB_HASH_LITE_FIND,
    GRX_DAG_NODE_KEY,
    GRX_DAG_NODE_GET_CHILDREN,
    MSG_INTERNAL_ERROR_REPORT,
    MSG_LOCAL_VDEBUG,
    MEM_INITIALIZER_CONSTRUCTOR,
    MEM_INITIALIZER_DESTRUCTOR,
    GEN_ATOI,
    GEN_ITOA,
};

// The call's name as written in C++, for instance "PE::set_toggle_rate".
HOST_API const char* host_call_name(HOST_CALL call);
