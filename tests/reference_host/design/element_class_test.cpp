// The table of element classes: each row's names, kinds, constructor and
// operation belong to its class, and its kinds are the host's.
#include "reference_host/design/element_class.h"

#include <cctype>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "host/grx_micro_tnodes_dag.h"
#include "host/grx_micro_tnodes_enum.h"
#include "host/msg_internal_error.h"
#include "host/pe.h"
#include "power/pe_kv/pe_kv_duv.h"
#include "power/pe_kv/pe_kv_voska3.h"
#include "power/pe_kv/pe_kv_zeb.h"
#include "reference_host/flow/element_driver.h"

namespace pe_kv_host {
namespace {

// One row as the test states it on its own, so a slip in the table under test can't agree with
// itself.
struct EXPECTED_CLASS
{
    ELEMENT_CLASS m_class;
    const char* m_name;
    // Held by reference because a type_info can't be copied; the object typeid yields lasts until
    // the program ends.
    const std::type_info& m_type;
    std::int32_t m_top_level_kind;
    std::int32_t m_report_kind;
};

const EXPECTED_CLASS EXPECTED[] = {
    {ELEMENT_CLASS::VOSKA3, "PE_KV_VOSKA3", typeid(PE_KV_VOSKA3), GRX_MICRO_TNODES_Z1545A, 8332},
    {ELEMENT_CLASS::ZEB, "PE_KV_ZEB", typeid(PE_KV_ZEB), GRX_MICRO_TNODES_Z1565A, 9522},
    {ELEMENT_CLASS::DUV, "PE_KV_DUV", typeid(PE_KV_DUV), GRX_MICRO_TNODES_Z8889A, 15862},
};

TEST(ElementClass, EachRowNamesConstructsAndDrivesItsOwnClass)
{
    // A class added to the table without a row in EXPECTED stops the test here, before the loop
    // could pass over it unnoticed.
    ASSERT_EQ(element_classes().size(), std::size(EXPECTED));
    for (const EXPECTED_CLASS& expected : EXPECTED) {
        SCOPED_TRACE(expected.m_name);
        const ELEMENT_CLASS_INFO& info = element_class_info(expected.m_class);
        EXPECT_EQ(info.m_class, expected.m_class);
        EXPECT_STREQ(element_class_name(expected.m_class), expected.m_name);
        EXPECT_EQ(element_class_from_name(expected.m_name), expected.m_class);
        EXPECT_EQ(element_class_for_top_level_kind(expected.m_top_level_kind), expected.m_class);
        EXPECT_EQ(info.m_report_kind, expected.m_report_kind);

        GRX_MICRO_TNODES_DAG graph;
        const GRX_DAG_NODE top_node = graph.add_node(expected.m_top_level_kind);
        const std::unique_ptr<PE> top_level = ELEMENT_DRIVER::construct(
            expected.m_class, 1, GRX_MICRO_TNODES_ENUM(expected.m_top_level_kind), top_node,
            nullptr, "top/u_a/u_b_0/u_c_1");
        ASSERT_TRUE(top_level);
        // typeid applied to a reference to a polymorphic object gives its dynamic type, so this
        // tells which constructor really ran behind the PE pointer.
        const PE& constructed = *top_level;
        EXPECT_EQ(typeid(constructed), expected.m_type);
        // The parent goes in as a plain pointer; declared after top_level, the sub-block is
        // destroyed before it.
        const std::unique_ptr<PE> sub_block = ELEMENT_DRIVER::construct(
            expected.m_class, 2, GRX_MICRO_TNODES_ENUM(expected.m_report_kind),
            graph.add_child(top_node, expected.m_report_kind), top_level.get(),
            "top/u_a/u_b_0/u_c_1");
        // A sub-block without a port map: the class's own check reports it.
        try {
            ELEMENT_DRIVER::annotate_toggle_rate(expected.m_class, *sub_block);
            ADD_FAILURE() << "no report";
        } catch (const MSG_INTERNAL_ERROR& report) {
            // The reporting file shows which class's operation ran. Dropping the six characters of
            // "PE_KV_" from "PE_KV_ZEB" leaves "ZEB", and lowercasing gives
            // "power/pe_kv/pe_kv_zeb.cpp".
            const std::string source =
                "power/pe_kv/pe_kv_" + std::string(expected.m_name).substr(6) + ".cpp";
            std::string lower;
            for (const char c : source) {
                // The cast to unsigned char is needed because tolower is undefined for negative
                // values other than EOF.
                lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            EXPECT_EQ(report.file(), lower);
        }
    }
    // DUV answers to a second top-level kind besides the one in its row.
    EXPECT_EQ(element_class_for_top_level_kind(GRX_MICRO_TNODES_Z8889B), ELEMENT_CLASS::DUV);
    EXPECT_FALSE(element_class_for_top_level_kind(0));
    // 8332 is VOSKA3's report kind; a sub-block's kind must not be found as a top-level one.
    EXPECT_FALSE(element_class_for_top_level_kind(8332));
    // A prefix shared by all three names matches none of them.
    EXPECT_FALSE(element_class_from_name("PE_KV"));
    // The order counts here too: the names must come in the order of EXPECTED.
    EXPECT_EQ(element_class_names(),
              (std::vector<std::string_view>{"PE_KV_VOSKA3", "PE_KV_ZEB", "PE_KV_DUV"}));
}

} // namespace
} // namespace pe_kv_host
