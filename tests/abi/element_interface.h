// The shape of the engine's element interface, as both ABI tests check it.
#pragma once

#include <set>

namespace pe_kv_test {

// Virtual slots of the interface, the destructor's included.
constexpr int SLOT_COUNT = 45;

// The slots that every element class overrides: the destructor,
// annotate_power, get_vexo_info and scale_dynamic_power_at_vid_max.
inline const std::set<int> OVERRIDDEN_SLOTS{0, 2, 9, 42};

// The vtable entry of `slot`, counted from the address point. The destructor
// has two entries (complete and deleting object), so every later slot is one
// entry further on.
constexpr int vtable_entry(int slot)
{
    return slot == 0 ? 0 : slot + 1;
}

constexpr int VTABLE_ENTRY_COUNT = SLOT_COUNT + 1;

} // namespace pe_kv_test
