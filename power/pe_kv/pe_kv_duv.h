#pragma once

#include <string>

#include "host/pe.h"
#include "power/pe_kv/pe_kv_export.h"

// The power element of a DUV hard-IP block instance: one of its two top-level
// nodes (GRX_MICRO_TNODES_Z8889A, GRX_MICRO_TNODES_Z8889B) or a sub-block.
// Every failed check is a host internal error, which does not return.
class PE_KV_API PE_KV_DUV : public PE
{
public:
    // The first four arguments build the PE base. The block's top-level kind,
    // as the base derives it, must be GRX_MICRO_TNODES_Z8889A or
    // GRX_MICRO_TNODES_Z8889B. The element keeps its own copy of
    // `instance_path`, whose last character is the block's port number.
    PE_KV_DUV(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent,
              const std::string& instance_path);
    PE_KV_DUV(const PE_KV_DUV& source);
    PE_KV_DUV& operator=(const PE_KV_DUV&) = delete;
    ~PE_KV_DUV() override;

    // Category 7 and model group 15 for either top level; model group 14 and
    // the IP power model for a sub-block.
    void annotate_power() override;
    // Sets the toggle rate of every port of a sub-block from the block's port
    // attribute map; the top levels have none to set.
    void annotate_toggle_rate();
    // For a used sub-block of kind 15862, adds "die_location" (the global heat
    // source) and "port_id" (the path's last character, '0' to '3') after the
    // base's entries and returns true. False, with both maps untouched, for an
    // unused element.
    bool get_vexo_info(PE_VEXO_INFO_MAP& report_info, PE_VEXO_VALUE_MAP& values) const override;
    // For a VID-binned element and one of the seven scaled rails, multiplies
    // `power` by (maximum VID voltage / the rail's nominal voltage) squared.
    void scale_dynamic_power_at_vid_max(GRX_MICRO_TNODES_ENUM rail, double& power) const override;

protected:
    // Walks the port attribute map below the element's node along the kinds
    // [8741, own kind]: each port's toggle rate becomes twice its clock
    // frequency attribute.
    void annotate_toggle_rate_port_attr_map();

private:
    std::string m_instance_path;
};
