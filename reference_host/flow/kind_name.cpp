/*
 * Casts the number to the host's enum and returns the host's text for it.
 */
#include "reference_host/flow/kind_name.h"

#include "host/grx_micro_tnodes_enum.h"

namespace pe_kv_host {

std::string kind_name(std::int32_t kind)
{
    return grx_micro_tnodes_enum_str(GRX_MICRO_TNODES_ENUM(kind));
}

} // namespace pe_kv_host
