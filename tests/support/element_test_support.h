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

} // namespace pe_kv_test
