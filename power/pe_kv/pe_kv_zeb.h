#pragma once

#include "host/pe.h"
#include "power/pe_kv/pe_kv_export.h"

// The power element of a ZEB hard-IP block instance: its top-level node
// (GRX_MICRO_TNODES_Z1565A) or one of its sub-blocks. Every failed check is a
// host internal error, which does not return.
class PE_KV_API PE_KV_ZEB : public PE
{
public:
    // The four arguments build the PE base. The block's top-level kind, as the
    // base derives it, must be GRX_MICRO_TNODES_Z1565A.
    PE_KV_ZEB(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent);
    PE_KV_ZEB(const PE_KV_ZEB& source);
    PE_KV_ZEB& operator=(const PE_KV_ZEB&) = delete;
    ~PE_KV_ZEB() override;

    // Category 7 and model group 15 for the top level; model group 9 and the
    // IP power model for a sub-block.
    void annotate_power() override;
    // Sets the toggle rate of every port of a sub-block from the block's port
    // attribute map; the top level has none to set.
    void annotate_toggle_rate();
    // For a used sub-block of kind 9522, adds "ch_die_location" (the global
    // heat source) after the base's entries and returns true. False, with both
    // maps untouched, for an unused element or a block whose "powermode_ac" is
    // "DISABLED".
    bool get_vexo_info(PE_VEXO_INFO_MAP& report_info, PE_VEXO_VALUE_MAP& values) const override;
    // For a VID-binned element and one of the seven scaled rails, multiplies
    // `power` by (maximum VID voltage / the rail's nominal voltage) squared.
    void scale_dynamic_power_at_vid_max(GRX_MICRO_TNODES_ENUM rail, double& power) const override;

protected:
    // Walks the port attribute map below the element's node along the kinds
    // [8741, own kind]: each port's toggle rate becomes twice its clock
    // frequency attribute.
    void annotate_toggle_rate_port_attr_map();
};
