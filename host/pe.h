#pragma once

#include <string>
#include <vector>

#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_enum.h"
#include "host/grx_micro_tnodes_path.h"
#include "host/host_export.h"
#include "host/pe_base.h"
#include "host/pe_toggle_rate.h"
#include "host/pe_vexo_maps.h"

// The engine's base of elements with an IP power model. It adds slots 39 to 44
// of the element interface (the voltage scaling and the IP power-model
// annotation), the port toggle rates, and the base part of the report export.
// Element classes derive from it publicly.
class HOST_API PE : public PE_BASE
{
public:
    // Builds the PE_BASE part from the four arguments (see PE_BASE). `parent`
    // is not owned and must outlive the element if its attributes are read.
    PE(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent);
    // Copies everything, the recorded calls included; the copy shares the
    // source's parent and node, which the engine owns.
    PE(const PE& source);
    PE& operator=(const PE&) = delete;
    ~PE() override;

    // The base part of the report export: sets the entry "pe_type" to
    // get_type_for_vexo(), then every entry of set_base_vexo_entries and of
    // set_base_vexo_values, replacing entries under the same keys and leaving
    // all others, and returns the result of set_base_vexo_result (true by
    // default). It writes its entries whatever the result. It counts its runs
    // in the element (get_base_vexo_calls): although const, it writes to the
    // element like any other operation.
    bool get_vexo_info(PE_VEXO_INFO_MAP& report_info, PE_VEXO_VALUE_MAP& values) const override;

    // The node reached from `node` by following `path`, one step per kind:
    // each step goes to the first child whose key is that kind. A null handle
    // when a step finds no such child or `node` is null; `node` itself for an
    // empty path.
    static GRX_DAG_NODE move_to_micro_tnode(GRX_DAG_NODE node, GRX_MICRO_TNODES_PATH path);

    // Records the toggle rate of port `port`. Every call is kept, in order.
    void set_toggle_rate(GRX_MICRO_TNODES_ENUM port, float rate);

    // --- Set-up and observation ---------------------------------------------

    const std::vector<PE_TOGGLE_RATE>& get_toggle_rates() const noexcept { return m_toggle_rates; }
    void clear_toggle_rates() noexcept { m_toggle_rates.clear(); }

    // The engine's list of the block's port names, one entry per port.
    const std::vector<GRX_MICRO_TNODES_ENUM>& get_bcm_port_names() const noexcept
    {
        return m_bcm_port_names;
    }
    void set_bcm_port_names(std::vector<GRX_MICRO_TNODES_ENUM> port_names)
    {
        m_bcm_port_names = std::move(port_names);
    }

    // What the base part of get_vexo_info writes and returns.
    void set_base_vexo_entries(PE_VEXO_INFO_MAP entries)
    {
        m_base_vexo_entries = std::move(entries);
    }
    void set_base_vexo_values(PE_VEXO_VALUE_MAP values) { m_base_vexo_values = std::move(values); }
    void set_base_vexo_result(bool result) noexcept { m_base_vexo_result = result; }
    // How often the base part of get_vexo_info has run.
    int get_base_vexo_calls() const noexcept { return m_base_vexo_calls; }

    // The argument of every annotate_power_ippwrmod call, in order.
    const std::vector<bool>& get_ippwrmod_calls() const noexcept { return m_ippwrmod_calls; }

protected:
    // Reads a clock frequency: a decimal number (digits with an optional
    // fraction and exponent, no sign), optionally followed by blanks and one
    // of the units "Hz", "kHz", "MHz" or "GHz". The result is in MHz, the unit
    // also of a number without a unit, rounded once to the nearest float.
    // Any other text, or a value that is not finite, is a host internal error
    // (module "PE"): it is never read as 0.
    static float get_datarate_from_string(const std::string& text);

    // --- Virtual interface, slots 39 to 44 in order ------------------------
    // The order of declaration is the order of the slots, whatever the access.

    // Slots 39 to 41. Scale the power of `rail` to the element's voltage
    // settings. Default: the power stays as it is.
    virtual void scale_routing_power(GRX_MICRO_TNODES_ENUM rail, double& power) const;
    virtual void scale_static_power(GRX_MICRO_TNODES_ENUM rail, double& power) const;
    virtual void scale_dynamic_power(GRX_MICRO_TNODES_ENUM rail, double& power) const;

public:
    // Slot 42. Scales the dynamic power of `rail`, in place, to the maximum VID
    // voltage. Default: the power stays as it is.
    virtual void scale_dynamic_power_at_vid_max(GRX_MICRO_TNODES_ENUM rail, double& power) const;

protected:
    // Slot 43. Default: the power stays as it is.
    virtual void scale_routing_power_at_vid_max(GRX_MICRO_TNODES_ENUM rail, double& power) const;
    // Slot 44. Annotates the element's IP power model; `use_default_model`
    // asks for the engine's generic model in place of the block's own. The
    // stand-in records the call (get_ippwrmod_calls).
    virtual void annotate_power_ippwrmod(bool use_default_model);

    std::vector<GRX_MICRO_TNODES_ENUM> m_bcm_port_names;

private:
    std::vector<PE_TOGGLE_RATE> m_toggle_rates;
    std::vector<bool> m_ippwrmod_calls;
    PE_VEXO_INFO_MAP m_base_vexo_entries;
    PE_VEXO_VALUE_MAP m_base_vexo_values;
    bool m_base_vexo_result = true;
    mutable int m_base_vexo_calls = 0;
};
