/*
 * Supplies the neutral defaults of a power element and the state behind them. Unless a derived
 * class overrides them, the power, leakage and routing queries answer zero or leave their output
 * arguments alone, while the setters store a value for later reads. Totals and printing are built
 * from other virtual methods, so overriding one part changes the combined result as well.
 * Attribute reads are the one path that leaves the element: they climb the parent chain, and
 * together with a few other getters they report to HOST_PROBE.
 */
#include "host/pe_base.h"

#include <ostream>
#include <utility>

#include "host/host_probe.h"
#include "host/host_request.h"

// The parent's top-level type is already resolved, so one step is enough at any depth: for a chain
// A, B, C, B takes A's type and C takes the same one from B. The parent must therefore be
// constructed before its children. The type is copied here, not looked up again later.
PE_BASE::PE_BASE(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent)
    : m_id(id), m_type(type), m_top_level_type(parent != nullptr ? parent->m_top_level_type : type),
      m_node(node), m_parent(parent)
{}

// Memberwise: the copy gets its own attributes and supply voltages, but m_parent is copied as a
// pointer, so both elements fall back to the same parent.
PE_BASE::PE_BASE(const PE_BASE& source) = default;

PE_BASE::~PE_BASE() = default;

bool PE_BASE::used_power_element() const
{
    return m_used;
}

void PE_BASE::annotate_power() {}

// Both getters are called virtually, so a derived class that overrides only the static or the
// dynamic part still gets a matching total.
double PE_BASE::calculate_total_power() const
{
    return get_static_power() + get_dynamic_power();
}

// Uses the one-rail overloads, which are separate virtual methods: overriding only the all-rails
// getters leaves this total at 0.
double PE_BASE::calculate_total_power(GRX_MICRO_TNODES_ENUM rail) const
{
    return get_static_power(rail) + get_dynamic_power(rail);
}

double PE_BASE::get_dynamic_power() const
{
    return 0.0;
}

double PE_BASE::get_dynamic_power(GRX_MICRO_TNODES_ENUM) const
{
    return 0.0;
}

double PE_BASE::get_dynamic_power(GRX_MICRO_TNODES_ENUM, double) const
{
    return 0.0;
}

bool PE_BASE::is_sparse_pe() const
{
    return false;
}

bool PE_BASE::get_vexo_info(PE_VEXO_INFO_MAP&, PE_VEXO_VALUE_MAP&) const
{
    return false;
}

void PE_BASE::set_global_heat_source(const PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>& source)
{
    m_global_heat_source = source;
}

void PE_BASE::set_local_heat_source(const PE_SHARED_STRING<PE_LOCAL_HEAT_SOURCE_TYPE>& source)
{
    m_local_heat_source = source;
}

PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE> PE_BASE::get_global_heat_source() const
{
    HOST_PROBE::enter(HOST_CALL::PE_GET_GLOBAL_HEAT_SOURCE);
    return m_global_heat_source;
}

PE_SHARED_STRING<PE_LOCAL_HEAT_SOURCE_TYPE> PE_BASE::get_local_heat_source() const
{
    return m_local_heat_source;
}

void PE_BASE::set_temperature(double celsius)
{
    m_temperature = celsius;
}

double PE_BASE::get_total_leakage_power() const
{
    return 0.0;
}

void PE_BASE::get_leakage_power_functions(std::vector<std::string>&) const {}

// Overwrites whatever the caller passed in; 1.0 leaves a quantity multiplied by it unchanged.
void PE_BASE::get_mos_sigma_factors(double& nmos_sigma, double& pmos_sigma) const
{
    nmos_sigma = 1.0;
    pmos_sigma = 1.0;
}

// Goes through get_type_str, so the probe sees that call here too.
std::string PE_BASE::get_type_for_vexo() const
{
    return get_type_str();
}

void PE_BASE::print_power_element(std::ostream& out) const
{
    out << "PE " << m_id << ' ' << grx_micro_tnodes_enum_str(m_type) << '\n';
}

void PE_BASE::dump_power_element_details(std::ostream& out) const
{
    print_power_element(out);
    out << "  top level: " << grx_micro_tnodes_enum_str(m_top_level_type) << '\n'
        << "  category: " << m_category << ", model group: " << m_model_group
        << ", used: " << (m_used ? "yes" : "no") << '\n';
    // The map keeps kinds and names mixed in the order they were first set, so two passes are
    // needed to group them. Setting name "A", kind K, then name "B" prints K, A, B.
    for (const PE_ATTRIBUTE_MAP::ATTRIBUTE& attribute : m_attributes.attributes()) {
        if (!attribute.m_by_name) {
            out << "  attribute " << grx_micro_tnodes_enum_str(attribute.m_kind) << " = \""
                << attribute.m_value << "\"\n";
        }
    }
    for (const PE_ATTRIBUTE_MAP::ATTRIBUTE& attribute : m_attributes.attributes()) {
        if (attribute.m_by_name) {
            out << "  attribute " << attribute.m_name << " = \"" << attribute.m_value << "\"\n";
        }
    }
    for (const auto& [rail, voltage] : m_power_supply_voltages) {
        out << "  supply " << grx_micro_tnodes_enum_str(rail) << " = " << voltage << '\n';
    }
}

bool PE_BASE::get_vexo_attribute_info(PE_VEXO_INFO_MAP&) const
{
    return false;
}

void PE_BASE::set_vid_bin(bool vid_bin)
{
    m_vid_bin = vid_bin;
}

bool PE_BASE::is_vid_bin() const
{
    HOST_PROBE::enter(HOST_CALL::PE_IS_VID_BIN);
    return m_vid_bin;
}

bool PE_BASE::has_power_supply(GRX_MICRO_TNODES_ENUM rail) const
{
    return m_power_supply_voltages.contains(rail);
}

int PE_BASE::get_pdl_re_count_by_type(GRX_MICRO_TNODES_ENUM) const
{
    return 0;
}

void PE_BASE::accumulate_routing_power(KMB_HASH_LITE<GRX_MICRO_TNODES_ENUM, double>&) const {}

void PE_BASE::accumulate_routing_power(GRX_MICRO_TNODES_ENUM, double&) const {}

void PE_BASE::accumulate_routing_element_counts(KMB_HASH_LITE<GRX_MICRO_TNODES_ENUM, int>&) const {}

void PE_BASE::accumulate_pdl_routing_element_types(std::vector<GRX_MICRO_TNODES_ENUM>&) const {}

int PE_BASE::get_total_pdl_re_count() const
{
    return 0;
}

bool PE_BASE::should_set_fanout() const
{
    return false;
}

void PE_BASE::set_fanout(int fanout)
{
    m_fanout = fanout;
}

double PE_BASE::get_static_power() const
{
    return 0.0;
}

double PE_BASE::get_static_power(GRX_MICRO_TNODES_ENUM) const
{
    return 0.0;
}

void PE_BASE::set_routing_rail(GRX_MICRO_TNODES_ENUM rail)
{
    m_routing_rail = rail;
}

void PE_BASE::set_vid_min_voltage(int voltage)
{
    m_vid_min_voltage = voltage;
}

void PE_BASE::set_vid_max_voltage(int voltage)
{
    m_vid_max_voltage = voltage;
}

void PE_BASE::set_default_routing_voltage(int voltage)
{
    m_default_routing_voltage = voltage;
}

std::string PE_BASE::get_type_str() const
{
    HOST_PROBE::enter(HOST_CALL::PE_GET_TYPE_STR);
    return grx_micro_tnodes_enum_str(m_type);
}

// Returns a copy, so the result stays valid if the attribute is replaced later. An empty result
// can mean either no attribute on the chain or one stored as an empty string.
std::string PE_BASE::get_attribute_value(GRX_MICRO_TNODES_ENUM kind) const
{
    HOST_PROBE::enter(HOST_CALL::PE_GET_ATTRIBUTE_VALUE_BY_KIND);
    HOST_REQUEST* const request = HOST_PROBE::request();
    // There may be no request to fill in. The question is recorded before the search, so a miss
    // still leaves it there, with holder, answer and found flag untouched.
    if (request != nullptr) {
        request->m_element = this;
        request->m_key = kind;
    }
    // The nearest element wins. The test is for a null pointer, not for empty text, so an
    // attribute set to an empty string ends the climb and hides the parent's value.
    for (const PE_BASE* element = this; element != nullptr; element = element->m_parent) {
        if (const std::string* value = element->m_attributes.find(kind)) {
            if (request != nullptr) {
                request->m_holder = element;
                request->m_answer = *value;
                request->m_found = true;
            }
            return *value;
        }
    }
    return std::string();
}

// Same climb as the lookup by kind, but over the named attributes only; a kind whose text equals
// the name does not match.
std::string PE_BASE::get_attribute_value(const std::string& name) const
{
    HOST_PROBE::enter(HOST_CALL::PE_GET_ATTRIBUTE_VALUE_BY_NAME);
    HOST_REQUEST* const request = HOST_PROBE::request();
    if (request != nullptr) {
        request->m_element = this;
        request->m_text = name;
    }
    for (const PE_BASE* element = this; element != nullptr; element = element->m_parent) {
        if (const std::string* value = element->m_attributes.find(name)) {
            if (request != nullptr) {
                request->m_holder = element;
                request->m_answer = *value;
                request->m_found = true;
            }
            return *value;
        }
    }
    return std::string();
}

// Writes to this element alone. A value set on a child hides the parent's for that child and its
// descendants, while siblings keep reading the parent's.
void PE_BASE::set_attribute_value(GRX_MICRO_TNODES_ENUM kind, std::string value)
{
    m_attributes.set(kind, std::move(value));
}

void PE_BASE::set_attribute_value(const std::string& name, std::string value)
{
    m_attributes.set(name, std::move(value));
}

void PE_BASE::set_power_supply_voltage(GRX_MICRO_TNODES_ENUM rail, int voltage)
{
    m_power_supply_voltages.set(rail, voltage);
}
