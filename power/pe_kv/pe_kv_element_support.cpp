#include "power/pe_kv/pe_kv_element_support.h"

#include "host/grx_micro_tnodes_path.h"
#include "host/msg_internal_error.h"
#include "host/pe.h"
#include "power/pe_kv/diagnostics/pe_kv_check.h"
#include "power/pe_kv/diagnostics/pe_kv_debug.h"
#include "power/pe_kv/diagnostics/pe_kv_module_tag.h"
#include "power/pe_kv/diagnostics/safe_sprintf.h"

void pe_kv_report_unhandled_power_type(const PE_BASE& element, const char* format,
                                       PE_KV_SOURCE_LOCATION where)
{
    const std::string type_str = element.get_type_str();
    const std::string message = safe_sprintf(format, type_str.c_str());
    MSG_INTERNAL_ERROR::report(message.c_str(), PE_KV_MODULE, where.m_file, where.m_line);
}

void pe_kv_report_unhandled_type(const PE_BASE& element, const char* debug_format,
                                 const char* message, PE_KV_SOURCE_LOCATION where)
{
    {
        const std::string type_str = element.get_type_str();
        pe_kv_debug_level2(debug_format, type_str.c_str());
    }
    MSG_INTERNAL_ERROR::report(message, PE_KV_MODULE, where.m_file, where.m_line);
}

bool pe_kv_reads_port_attr_map(const PE_BASE& element, PE_KV_KIND_ROLE role,
                               PE_KV_SOURCE_LOCATION where)
{
    switch (role) {
    case PE_KV_KIND_ROLE::TOP_LEVEL:
        return false;
    case PE_KV_KIND_ROLE::SUB_BLOCK:
        return true;
    case PE_KV_KIND_ROLE::SUB_BLOCK_WITHOUT_PORT_MAP:
    case PE_KV_KIND_ROLE::UNHANDLED:
        break;
    }
    pe_kv_report_unhandled_type(element, PE_KV_UNHANDLED_TOGGLE_RATE_DEBUG_FORMAT,
                                PE_KV_UNHANDLED_TOGGLE_RATE_MESSAGE, where);
}

void pe_kv_annotate_toggle_rate_port_attr_map(
    PE& element, GRX_DAG_NODE m_node, GRX_MICRO_TNODES_ENUM m_type,
    const std::vector<GRX_MICRO_TNODES_ENUM>& m_bcm_port_names,
    PE_KV_DATARATE_PARSER get_datarate_from_string, float frequency_to_toggle_rate_factor,
    PE_KV_SOURCE_LOCATION where)
{
    const GRX_DAG_NODE port_attr_map_root =
        PE::move_to_micro_tnode(m_node, GRX_MICRO_TNODES_PATH{PE_KV_PORT_ATTR_MAP_KIND, m_type});
    // Every class checks the root: a missing map would otherwise be read as
    // a map without ports.
    PE_KV_CHECK_AT(port_attr_map_root, where);
    const GRX_DAG_NODE::CHILDREN children = port_attr_map_root.get_children();
    PE_KV_CHECK_AT(m_bcm_port_names.size() == children.size(), where);
    for (const GRX_DAG_NODE port_node : children) {
        const GRX_MICRO_TNODES_ENUM port = port_node.key();
        const GRX_DAG_NODE::CHILDREN attribute_children = port_node.get_children();
        PE_KV_CHECK_AT(attribute_children.size() == 1, where);
        const std::string clk_freq_str =
            element.get_attribute_value(attribute_children.front().key());
        PE_KV_CHECK_AT(!clk_freq_str.empty(), where);
        const float rate = get_datarate_from_string(clk_freq_str) * frequency_to_toggle_rate_factor;
        element.set_toggle_rate(port, rate);
    }
}
