/*
 * Maps each operation to fixed text through a switch without a default, so compilers that check
 * enum switches can point out an unnamed enumerator.
 */
#include "reference_host/flow/operation.h"

namespace pe_kv_host {

const char* operation_name(OPERATION operation) noexcept
{
    switch (operation) {
    case OPERATION::CONSTRUCT:
        return "constructor";
    case OPERATION::ANNOTATE_POWER:
        return "annotate_power";
    case OPERATION::ANNOTATE_TOGGLE_RATE:
        return "annotate_toggle_rate";
    case OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX:
        return "scale_dynamic_power_at_vid_max";
    case OPERATION::GET_VEXO_INFO:
        return "get_vexo_info";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

} // namespace pe_kv_host
