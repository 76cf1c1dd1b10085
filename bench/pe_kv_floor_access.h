#pragma once

#include "host/pe.h"

// The protected host services that an element calls on itself, opened to the
// floors, which make the same calls from outside the element. Never
// instantiated.
class PE_KV_FLOOR_ACCESS : public PE
{
public:
    PE_KV_FLOOR_ACCESS() = delete;

    using PE::get_datarate_from_string;

    // Through `element`'s virtual interface, as the element calls it.
    static void call_annotate_power_ippwrmod(PE& element, bool use_default_model)
    {
        (element.*&PE_KV_FLOOR_ACCESS::annotate_power_ippwrmod)(use_default_model);
    }
};
