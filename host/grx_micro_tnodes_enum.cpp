/*
 * Turns a kind into text through a switch over the named kinds.
 */
#include "host/grx_micro_tnodes_enum.h"

std::string grx_micro_tnodes_enum_str(GRX_MICRO_TNODES_ENUM kind)
{
    switch (kind) {
    case GRX_MICRO_TNODES_Z1545A:
        return "GRX_MICRO_TNODES_Z1545A";
    case GRX_MICRO_TNODES_Z1565A:
        return "GRX_MICRO_TNODES_Z1565A";
    case GRX_MICRO_TNODES_Z8889A:
        return "GRX_MICRO_TNODES_Z8889A";
    case GRX_MICRO_TNODES_Z8889B:
        return "GRX_MICRO_TNODES_Z8889B";
    }
    // Any other value falls out of the switch, so 8332 gives "GRX_MICRO_TNODES_ENUM(8332)".
    return "GRX_MICRO_TNODES_ENUM(" + std::to_string(static_cast<std::int32_t>(kind)) + ")";
}
