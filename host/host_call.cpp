/*
 * Maps each HOST_CALL to its C++ spelling through one switch whose cases return string literals,
 * so a caller may keep the pointer and must not free it.
 */
#include "host/host_call.h"

const char* host_call_name(HOST_CALL call)
{
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // an enumerator added without a name here.
    switch (call) {
    case HOST_CALL::PE_CONSTRUCTOR:
        return "PE::PE";
    case HOST_CALL::PE_COPY_CONSTRUCTOR:
        return "PE::PE(const PE&)";
    case HOST_CALL::PE_DESTRUCTOR:
        return "PE::~PE";
    case HOST_CALL::PE_GET_TYPE_STR:
        return "PE_BASE::get_type_str";
    // The two overloads carry their parameter type, since the bare name would not tell them apart;
    // the copy constructor above does the same.
    case HOST_CALL::PE_GET_ATTRIBUTE_VALUE_BY_KIND:
        return "PE_BASE::get_attribute_value(GRX_MICRO_TNODES_ENUM)";
    case HOST_CALL::PE_GET_ATTRIBUTE_VALUE_BY_NAME:
        return "PE_BASE::get_attribute_value(const std::string&)";
    case HOST_CALL::PE_GET_DATARATE_FROM_STRING:
        return "PE::get_datarate_from_string";
    case HOST_CALL::PE_SET_TOGGLE_RATE:
        return "PE::set_toggle_rate";
    case HOST_CALL::PE_MOVE_TO_MICRO_TNODE:
        return "PE::move_to_micro_tnode";
    case HOST_CALL::PE_GET_VEXO_INFO:
        return "PE::get_vexo_info";
    case HOST_CALL::PE_GET_GLOBAL_HEAT_SOURCE:
        return "PE_BASE::get_global_heat_source";
    case HOST_CALL::PE_IS_VID_BIN:
        return "PE_BASE::is_vid_bin";
    case HOST_CALL::PE_ANNOTATE_POWER_IPPWRMOD:
        return "PE::annotate_power_ippwrmod";
    case HOST_CALL::KMB_HASH_LITE_FIND:
        return "KMB_HASH_LITE::find";
    case HOST_CALL::GRX_DAG_NODE_KEY:
        return "GRX_DAG_NODE::key";
    case HOST_CALL::GRX_DAG_NODE_GET_CHILDREN:
        return "GRX_DAG_NODE::get_children";
    case HOST_CALL::MSG_INTERNAL_ERROR_REPORT:
        return "MSG_INTERNAL_ERROR::report";
    case HOST_CALL::MSG_LOCAL_VDEBUG:
        return "msg_local_vdebug";
    case HOST_CALL::MEM_INITIALIZER_CONSTRUCTOR:
        return "MEM_INITIALIZER::MEM_INITIALIZER";
    case HOST_CALL::MEM_INITIALIZER_DESTRUCTOR:
        return "MEM_INITIALIZER::~MEM_INITIALIZER";
    case HOST_CALL::GEN_ATOI:
        return "gen_atoi";
    case HOST_CALL::GEN_ITOA:
        return "gen_itoa";
    }
    // Reached only by a value that matches no case, such as one cast from an integer; the result
    // is still printable, not null.
    return "(unknown host call)";
}
