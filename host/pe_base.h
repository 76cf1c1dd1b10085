#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_enum.h"
#include "host/host_export.h"
#include "host/kmb_hash_lite.h"
#include "host/pe_attribute_map.h"
#include "host/pe_shared_string.h"
#include "host/pe_vexo_maps.h"

// The root of the engine's power elements. It declares the element interface,
// whose virtual slots 0 to 38 are laid out here in the engine's order (PE adds
// 39 to 44), and holds what every element has: identity, classification,
// attributes, heat sources and supply voltages.
//
// The stand-in's public non-virtual members are how a caller sets up what an
// element reads and observes what it does; they are not part of the virtual
// interface and never change the layout of the vtable.
//
// Threads: elements share nothing with each other but their parent, so
// different elements may be set up and driven on different threads at once,
// one operation per element at a time. A parent's attributes are read by its
// sub-block elements, on whichever threads drive them: reading them changes
// nothing, and they must not be set while such elements run.
class HOST_API PE_BASE
{
public:
    // Classification codes before annotate_power sets them.
    static constexpr int UNSET_CODE = -1;

    // --- Virtual interface, slots 0 to 38 in order -------------------------

    // Slot 0 (two entries under the Itanium ABI: complete and deleting).
    virtual ~PE_BASE();
    // Slot 1. Whether the design uses the element: the used flag.
    virtual bool used_power_element() const;
    // Slot 2. Classifies the element for power modelling. Default: nothing
    // to classify, the codes stay as they are.
    virtual void annotate_power();
    // Slots 3 and 4. Total power, all rails or one. Default: the static and
    // dynamic power of the default model, which is none, so 0.
    virtual double calculate_total_power() const;
    virtual double calculate_total_power(GRX_MICRO_TNODES_ENUM rail) const;
    // Slots 5 to 7. Dynamic power: all rails, one rail, one rail with its
    // toggle rates scaled by `toggle_rate_scale`. Default: 0.
    virtual double get_dynamic_power() const;
    virtual double get_dynamic_power(GRX_MICRO_TNODES_ENUM rail) const;
    virtual double get_dynamic_power(GRX_MICRO_TNODES_ENUM rail, double toggle_rate_scale) const;
    // Slot 8. Whether the element stands for a sparse array of sites.
    // Default: false.
    virtual bool is_sparse_pe() const;
    // Slot 9. Adds the element's entries to the power report. Default: none;
    // returns false, since a plain element has nothing to report.
    virtual bool get_vexo_info(PE_VEXO_INFO_MAP& report_info, PE_VEXO_VALUE_MAP& values) const;
    // Slots 10 to 13. The element's heat sources, empty until set.
    virtual void set_global_heat_source(const PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>& source);
    virtual void set_local_heat_source(const PE_SHARED_STRING<PE_LOCAL_HEAT_SOURCE_TYPE>& source);
    virtual PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE> get_global_heat_source() const;
    virtual PE_SHARED_STRING<PE_LOCAL_HEAT_SOURCE_TYPE> get_local_heat_source() const;
    // Slot 14. The junction temperature in degrees Celsius (default 25).
    virtual void set_temperature(double celsius);
    // Slots 15 to 17. Leakage power and the functions and process sigma
    // factors behind it. Default: no leakage (0, no functions, factors 1).
    virtual double get_total_leakage_power() const;
    virtual void get_leakage_power_functions(std::vector<std::string>& functions) const;
    virtual void get_mos_sigma_factors(double& nmos_sigma, double& pmos_sigma) const;
    // Slot 18. The element's type as the report names it: get_type_str().
    virtual std::string get_type_for_vexo() const;
    // Slots 19 and 20. One line naming the element; the details add its
    // codes, attributes and supplies, a line each.
    virtual void print_power_element(std::ostream& out) const;
    virtual void dump_power_element_details(std::ostream& out) const;
    // Slot 21. Attribute entries for the report. Default: none; false.
    virtual bool get_vexo_attribute_info(PE_VEXO_INFO_MAP& report_info) const;
    // Slots 22 and 23. The VID-binned flag, clear until set.
    virtual void set_vid_bin(bool vid_bin);
    virtual bool is_vid_bin() const;
    // Slot 24. Whether the element has a nominal voltage for `rail`.
    virtual bool has_power_supply(GRX_MICRO_TNODES_ENUM rail) const;
    // Slots 25 to 30. Programmable-delay routing elements and routing power.
    // Default: the element routes nothing (counts 0, accumulators unchanged).
    virtual int get_pdl_re_count_by_type(GRX_MICRO_TNODES_ENUM routing_type) const;
    virtual void
    accumulate_routing_power(KMB_HASH_LITE<GRX_MICRO_TNODES_ENUM, double>& power_by_rail) const;
    virtual void accumulate_routing_power(GRX_MICRO_TNODES_ENUM rail, double& power) const;
    virtual void
    accumulate_routing_element_counts(KMB_HASH_LITE<GRX_MICRO_TNODES_ENUM, int>& counts) const;
    virtual void
    accumulate_pdl_routing_element_types(std::vector<GRX_MICRO_TNODES_ENUM>& types) const;
    virtual int get_total_pdl_re_count() const;
    // Slots 31 and 32. Fan-out of the element's output; should_set_fanout is
    // false by default, the fan-out 0 until set.
    virtual bool should_set_fanout() const;
    virtual void set_fanout(int fanout);
    // Slots 33 and 34. Static power, all rails or one. Default: 0.
    virtual double get_static_power() const;
    virtual double get_static_power(GRX_MICRO_TNODES_ENUM rail) const;
    // Slot 35. The rail that feeds the element's routing.
    virtual void set_routing_rail(GRX_MICRO_TNODES_ENUM rail);
    // Slots 36 to 38. Voltages, in the engine's one integer unit (mV in the
    // reference host). All 0 until set.
    virtual void set_vid_min_voltage(int voltage);
    virtual void set_vid_max_voltage(int voltage);
    virtual void set_default_routing_voltage(int voltage);

    // --- Services that elements call ----------------------------------------

    // The element's own kind as text (grx_micro_tnodes_enum_str).
    std::string get_type_str() const;
    // The value of an attribute, by kind or by name: the element's own value,
    // else its parent's (recursively), else the empty string. Kinds and names
    // are two separate sets of attributes.
    std::string get_attribute_value(GRX_MICRO_TNODES_ENUM kind) const;
    std::string get_attribute_value(const std::string& name) const;

    // --- Set-up and observation ---------------------------------------------

    // Sets an attribute of the element, replacing its value if it has one.
    // Block attributes are set once on the block's top-level element: its
    // sub-block elements, which have it as their parent, read them from there.
    void set_attribute_value(GRX_MICRO_TNODES_ENUM kind, std::string value);
    void set_attribute_value(const std::string& name, std::string value);

    int get_id() const noexcept { return m_id; }
    GRX_MICRO_TNODES_ENUM get_type() const noexcept { return m_type; }
    GRX_MICRO_TNODES_ENUM get_top_level_type() const noexcept { return m_top_level_type; }
    GRX_DAG_NODE get_node() const noexcept { return m_node; }
    // The element the engine constructed this one under (the block's top-level
    // element for a sub-block element), or null. Not owned.
    PE_BASE* get_parent() const noexcept { return m_parent; }

    int get_category() const noexcept { return m_category; }
    int get_model_group() const noexcept { return m_model_group; }
    void set_category(int category) noexcept { m_category = category; }
    void set_model_group(int model_group) noexcept { m_model_group = model_group; }

    // Elements start used: the engine clears the flag of those that the
    // design leaves unused.
    bool is_used() const noexcept { return m_used; }
    void set_used(bool used) noexcept { m_used = used; }

    double get_temperature() const noexcept { return m_temperature; }
    int get_vid_min_voltage() const noexcept { return m_vid_min_voltage; }
    int get_vid_max_voltage() const noexcept { return m_vid_max_voltage; }
    int get_default_routing_voltage() const noexcept { return m_default_routing_voltage; }
    GRX_MICRO_TNODES_ENUM get_routing_rail() const noexcept { return m_routing_rail; }
    int get_fanout() const noexcept { return m_fanout; }

    // Nominal voltage of each supply rail, in the unit of the VID voltages.
    const KMB_HASH_LITE<GRX_MICRO_TNODES_ENUM, int>& get_power_supply_voltages() const noexcept
    {
        return m_power_supply_voltages;
    }
    void set_power_supply_voltage(GRX_MICRO_TNODES_ENUM rail, int voltage);
    void clear_power_supply_voltages() noexcept { m_power_supply_voltages.clear(); }

protected:
    // `id` is the engine's number for the element. `type` becomes m_type and
    // `node` m_node. m_top_level_type is the parent's m_top_level_type, or
    // `type` itself for an element without a parent (the top level of a block).
    PE_BASE(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent);
    PE_BASE(const PE_BASE& source);
    PE_BASE& operator=(const PE_BASE&) = delete;

    int m_id;
    GRX_MICRO_TNODES_ENUM m_type;
    GRX_MICRO_TNODES_ENUM m_top_level_type;
    int m_category = UNSET_CODE;
    int m_model_group = UNSET_CODE;
    bool m_used = true;
    GRX_DAG_NODE m_node;
    PE_BASE* m_parent;
    KMB_HASH_LITE<GRX_MICRO_TNODES_ENUM, int> m_power_supply_voltages;
    int m_vid_min_voltage = 0;
    int m_vid_max_voltage = 0;
    int m_default_routing_voltage = 0;
    bool m_vid_bin = false;

private:
    PE_ATTRIBUTE_MAP m_attributes;
    PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE> m_global_heat_source;
    PE_SHARED_STRING<PE_LOCAL_HEAT_SOURCE_TYPE> m_local_heat_source;
    double m_temperature = 25.0;
    GRX_MICRO_TNODES_ENUM m_routing_rail{};
    int m_fanout = 0;
};
