#pragma once

#include <cstdint>
#include <string>

#include "host/pe.h"
#include "power/pe_kv/pe_kv_export.h"

// The power element of a VOSKA3 hard-IP block instance: its top-level node
// (GRX_MICRO_TNODES_Z1545A) or one of its sub-blocks. The engine constructs one
// per node of the block and drives it through the element interface; every
// failed check is a host internal error, which does not return.
class PE_KV_API PE_KV_VOSKA3 : public PE
{
public:
    // The first four arguments build the PE base. The block's top-level kind,
    // as the base derives it, must be GRX_MICRO_TNODES_Z1545A. The element
    // keeps its own copy of `instance_path`, the block instance's hierarchical
    // path, whose last two segments number its channel.
    PE_KV_VOSKA3(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent,
                 const std::string& instance_path);
    PE_KV_VOSKA3(const PE_KV_VOSKA3& source);
    PE_KV_VOSKA3& operator=(const PE_KV_VOSKA3&) = delete;
    ~PE_KV_VOSKA3() override;

    // Sets the classification codes of the element's kind: category 7 and
    // model group 15 for the top level; model group 9 and the IP power model
    // for a sub-block.
    void annotate_power() override;
    // Sets the toggle rate of every port of a sub-block from the block's port
    // attribute map; the top level has none to set.
    void annotate_toggle_rate();
    // For a used sub-block of kind 8332, adds "ch_die_location" (the global
    // heat source) and "ch_location" (the two-digit channel) after the base's
    // entries and returns true. False, with both maps untouched, for an
    // unused element or a block powered off without BTI protection.
    bool get_vexo_info(PE_VEXO_INFO_MAP& report_info, PE_VEXO_VALUE_MAP& values) const override;
    // For a VID-binned element and one of the seven scaled rails, multiplies
    // `power` by (maximum VID voltage / the rail's nominal voltage) squared.
    void scale_dynamic_power_at_vid_max(GRX_MICRO_TNODES_ENUM rail, double& power) const override;

protected:
    // Walks the port attribute map below the element's node along the kinds
    // [8741, own kind]: each port's toggle rate becomes its clock frequency
    // attribute times FREQUENCY_TO_TOGGLE_RATE_FACTOR.
    void annotate_toggle_rate_port_attr_map();

    static const float FREQUENCY_TO_TOGGLE_RATE_FACTOR;

private:
    // The decimal number after the last '_' of one path segment.
    std::uint32_t extract_instance_id(const std::string& instance_name) const;

    std::string m_instance_path;
};
