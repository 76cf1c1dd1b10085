// Building blocks for the element tests: one block instance of a class in a
// small graph, with its top-level element as the parent of the sub-block
// elements, as the engine builds them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/grx_micro_tnodes_dag.h"
#include "host/msg_internal_error.h"
#include "host/pe.h"
#include "power/pe_kv/pe_kv_duv.h"
#include "power/pe_kv/pe_kv_voska3.h"
#include "power/pe_kv/pe_kv_zeb.h"

namespace pe_kv_test {

constexpr GRX_MICRO_TNODES_ENUM kind(int value)
{
    return GRX_MICRO_TNODES_ENUM(value);
}

enum class ELEMENT_CLASS
{
    VOSKA3,
    ZEB,
    DUV,
};

// What the tests need to know of each class: one row each, so that no test
// switches on the class.
struct CLASS_INFO
{
    ELEMENT_CLASS m_class;
    const char* m_name;
    const char* m_source;
    GRX_MICRO_TNODES_ENUM m_top_level;
    // The one sub-block kind whose get_vexo_info exports report entries.
    GRX_MICRO_TNODES_ENUM m_exporting_kind;
    // Constructs an element through the exported constructor; the ZEB
    // constructor takes no path.
    std::unique_ptr<PE> (*m_make)(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                  PE_BASE* parent, const std::string& path);
    std::unique_ptr<PE> (*m_copy)(const PE& source);
    // annotate_toggle_rate is not virtual: the engine calls it on the class.
    void (*m_annotate_toggle_rate)(PE& element);
};

template <class CLASS>
std::unique_ptr<PE> make_with_path(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                   PE_BASE* parent, const std::string& path)
{
    return std::make_unique<CLASS>(id, type, node, parent, path);
}

template <class CLASS>
std::unique_ptr<PE> make_without_path(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                      PE_BASE* parent, const std::string&)
{
    return std::make_unique<CLASS>(id, type, node, parent);
}

template <class CLASS>
std::unique_ptr<PE> copy_of(const PE& source)
{
    return std::make_unique<CLASS>(dynamic_cast<const CLASS&>(source));
}

template <class CLASS>
void annotate_toggle_rate_of(PE& element)
{
    dynamic_cast<CLASS&>(element).annotate_toggle_rate();
}

inline const CLASS_INFO& info(ELEMENT_CLASS element_class)
{
    static const CLASS_INFO infos[] = {
        {ELEMENT_CLASS::VOSKA3, "PE_KV_VOSKA3", "power/pe_kv/pe_kv_voska3.cpp",
         GRX_MICRO_TNODES_Z1545A, GRX_MICRO_TNODES_ENUM(8332), &make_with_path<PE_KV_VOSKA3>,
         &copy_of<PE_KV_VOSKA3>, &annotate_toggle_rate_of<PE_KV_VOSKA3>},
        {ELEMENT_CLASS::ZEB, "PE_KV_ZEB", "power/pe_kv/pe_kv_zeb.cpp", GRX_MICRO_TNODES_Z1565A,
         GRX_MICRO_TNODES_ENUM(9522), &make_without_path<PE_KV_ZEB>, &copy_of<PE_KV_ZEB>,
         &annotate_toggle_rate_of<PE_KV_ZEB>},
        {ELEMENT_CLASS::DUV, "PE_KV_DUV", "power/pe_kv/pe_kv_duv.cpp", GRX_MICRO_TNODES_Z8889A,
         GRX_MICRO_TNODES_ENUM(15862), &make_with_path<PE_KV_DUV>, &copy_of<PE_KV_DUV>,
         &annotate_toggle_rate_of<PE_KV_DUV>},
    };
    return infos[static_cast<int>(element_class)];
}

constexpr ELEMENT_CLASS ALL_CLASSES[] = {ELEMENT_CLASS::VOSKA3, ELEMENT_CLASS::ZEB,
                                         ELEMENT_CLASS::DUV};

inline std::unique_ptr<PE> make_element(ELEMENT_CLASS element_class, int id,
                                        GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                        PE_BASE* parent, const std::string& path)
{
    return info(element_class).m_make(id, type, node, parent, path);
}

// Constructs an element of DERIVED<the class of `element_class`>, a class
// derived further from the element's, as the engine's own code may derive one.
template <template <class> class DERIVED>
std::unique_ptr<PE> make_derived_element(ELEMENT_CLASS element_class, int id,
                                         GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                         PE_BASE* parent, const std::string& path)
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        return std::make_unique<DERIVED<PE_KV_VOSKA3>>(id, type, node, parent, path);
    case ELEMENT_CLASS::ZEB:
        return std::make_unique<DERIVED<PE_KV_ZEB>>(id, type, node, parent);
    case ELEMENT_CLASS::DUV:
        return std::make_unique<DERIVED<PE_KV_DUV>>(id, type, node, parent, path);
    }
    return nullptr;
}

inline std::unique_ptr<PE> copy_element(ELEMENT_CLASS element_class, const PE& source)
{
    return info(element_class).m_copy(source);
}

inline void annotate_toggle_rate(ELEMENT_CLASS element_class, PE& element)
{
    info(element_class).m_annotate_toggle_rate(element);
}

// The report that `operation` makes, or nothing if it returns.
inline std::optional<MSG_INTERNAL_ERROR> report_of(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const MSG_INTERNAL_ERROR& report) {
        return report;
    }
    return std::nullopt;
}

// Expects `operation` to report `message` from the source of `element_class`.
inline void expect_report(ELEMENT_CLASS element_class, const std::string& message,
                          const std::function<void()>& operation)
{
    const std::optional<MSG_INTERNAL_ERROR> report = report_of(operation);
    ASSERT_TRUE(report.has_value()) << "nothing reported, expected \"" << message << "\"";
    EXPECT_EQ(report->message(), message);
    EXPECT_EQ(report->module(), "PE_KV");
    EXPECT_EQ(report->file(), info(element_class).m_source);
    EXPECT_GT(report->line(), 0);
}

// One port of a port attribute map: the port's kind and the kinds of the
// attribute nodes under it (normally exactly one).
struct PORT
{
    GRX_MICRO_TNODES_ENUM m_port;
    std::vector<GRX_MICRO_TNODES_ENUM> m_attributes;
};

// One block instance: a graph holding the block's top-level node, and the
// top-level element of the class.
class BLOCK
{
public:
    explicit BLOCK(ELEMENT_CLASS element_class, std::string path = "top/a/b/pair_1/ch_0",
                   std::optional<GRX_MICRO_TNODES_ENUM> top_level = std::nullopt)
        : m_class(element_class), m_path(std::move(path))
    {
        const GRX_MICRO_TNODES_ENUM top_kind = top_level.value_or(info(element_class).m_top_level);
        m_top_node = m_graph.add_node(top_kind);
        m_top = make_element(element_class, 0, top_kind, m_top_node, nullptr, m_path);
    }

    ELEMENT_CLASS element_class() const { return m_class; }
    GRX_MICRO_TNODES_DAG& graph() { return m_graph; }
    GRX_DAG_NODE top_node() const { return m_top_node; }
    PE& top() { return *m_top; }

    // A sub-block element of `type` under the top-level element, on a node of
    // its own below the block's top-level node.
    std::unique_ptr<PE> sub_block(GRX_MICRO_TNODES_ENUM type)
    {
        const GRX_DAG_NODE node = m_graph.add_child(m_top_node, type);
        return make_element(m_class, ++m_last_id, type, node, m_top.get(), m_path);
    }

    std::unique_ptr<PE> sub_block(GRX_MICRO_TNODES_ENUM type, const std::string& path)
    {
        const GRX_DAG_NODE node = m_graph.add_child(m_top_node, type);
        return make_element(m_class, ++m_last_id, type, node, m_top.get(), path);
    }

    // Hangs a port attribute map below `element`'s node, at the path [8741,
    // `map_kind`], and gives the element one port name per port.
    void add_port_attr_map(PE& element, GRX_MICRO_TNODES_ENUM map_kind,
                           const std::vector<PORT>& ports)
    {
        const GRX_DAG_NODE root =
            m_graph.add_child(m_graph.add_child(element.get_node(), 8741), map_kind);
        std::vector<GRX_MICRO_TNODES_ENUM> port_names;
        for (const PORT& port : ports) {
            const GRX_DAG_NODE port_node = m_graph.add_child(root, port.m_port);
            for (const GRX_MICRO_TNODES_ENUM attribute : port.m_attributes) {
                m_graph.add_child(port_node, attribute);
            }
            port_names.push_back(port.m_port);
        }
        element.set_bcm_port_names(std::move(port_names));
    }

private:
    ELEMENT_CLASS m_class;
    std::string m_path;
    GRX_MICRO_TNODES_DAG m_graph;
    GRX_DAG_NODE m_top_node;
    std::unique_ptr<PE> m_top;
    int m_last_id = 0;
};

// One sub-block kind of each class whose toggle rates come from a port map.
inline GRX_MICRO_TNODES_ENUM mapped_kind(ELEMENT_CLASS element_class)
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        return kind(8332);
    case ELEMENT_CLASS::ZEB:
        return kind(9514);
    case ELEMENT_CLASS::DUV:
        return kind(24625);
    }
    return kind(0);
}

// A sub-block element of `element_class` with a port map of `ports`; every
// attribute kind 100 + n holds the frequency "n".
struct MAPPED_ELEMENT
{
    MAPPED_ELEMENT(ELEMENT_CLASS element_class, const std::vector<PORT>& ports)
        : m_class(element_class), m_block(element_class),
          m_element(m_block.sub_block(mapped_kind(element_class)))
    {
        m_block.add_port_attr_map(*m_element, mapped_kind(element_class), ports);
        for (int n = 1; n <= 9; ++n) {
            m_element->set_attribute_value(kind(100 + n), std::to_string(n));
        }
    }

    void annotate() { annotate_toggle_rate(m_class, *m_element); }
    const std::vector<PE_TOGGLE_RATE>& rates() const { return m_element->get_toggle_rates(); }

    ELEMENT_CLASS m_class;
    BLOCK m_block;
    std::unique_ptr<PE> m_element;
};

// A used element of the class's exporting kind, set up to export: block
// attributes on the top-level element, heat source "hs_7", and a base export
// that writes "base_key".
struct EXPORTING_ELEMENT
{
    explicit EXPORTING_ELEMENT(ELEMENT_CLASS element_class,
                               const std::string& path = "top/a/b/pair_1/ch_0")
        : m_block(element_class, path),
          m_element(m_block.sub_block(info(element_class).m_exporting_kind))
    {
        m_block.top().set_attribute_value("powermode_ac_csr", "AC_XCVR_CSR_ON");
        m_block.top().set_attribute_value("bti_protected", "FALSE");
        m_block.top().set_attribute_value("powermode_ac", "ENABLED");
        m_element->set_global_heat_source(PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>("hs_7"));
        m_element->set_base_vexo_entries({{"base_key", "base_value"}});
        m_element->set_base_vexo_values({{"base_number", 1.0F}});
    }

    bool export_info() { return m_element->get_vexo_info(m_report_info, m_values); }

    BLOCK m_block;
    std::unique_ptr<PE> m_element;
    PE_VEXO_INFO_MAP m_report_info{{"caller_key", "caller_value"}};
    PE_VEXO_VALUE_MAP m_values{{"caller_number", 2.0F}};
};

} // namespace pe_kv_test
