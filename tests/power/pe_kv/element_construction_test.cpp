/*
 * Covers the life of the element classes: which top-level kinds a constructor accepts, whether an
 * element owns its path, whether a copy stands alone, and whether deletion through the root base
 * frees everything. A HOST_CALL_JOURNAL records the host calls made while it is in scope, and
 * ALLOCATION_COUNTER tells whether memory remains. The stored path and the copied state are
 * checked from outside, through the entries that get_vexo_info writes, so the tests set the
 * attributes for that export first.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/element_test_support.h"

using namespace pe_kv_test;

namespace {

// The texts spell out the whole condition of each class, so a change to the kinds a class accepts
// has to be repeated here.
const char* top_level_message(ELEMENT_CLASS element_class)
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        return "m_top_level_type == GRX_MICRO_TNODES_Z1545A";
    case ELEMENT_CLASS::ZEB:
        return "m_top_level_type == GRX_MICRO_TNODES_Z1565A";
    case ELEMENT_CLASS::DUV:
        return "m_top_level_type == GRX_MICRO_TNODES_Z8889A || m_top_level_type == "
               "GRX_MICRO_TNODES_Z8889B";
    }
    return "";
}

// A key that the export did not write reads as an empty string, so a missing entry shows up as a
// failed comparison in the caller.
std::string vexo_entry(const PE& element, const std::string& key)
{
    PE_VEXO_INFO_MAP report_info;
    PE_VEXO_VALUE_MAP values;
    EXPECT_TRUE(element.get_vexo_info(report_info, values));
    return report_info[key];
}

} // namespace

TEST(ElementConstruction, AcceptsExactlyTheClassesTopLevelKinds)
{
    // The refused kinds include both neighbours of 8292 and kinds that another class accepts, so
    // neither a range check nor one list shared by the classes would pass.
    const struct
    {
        ELEMENT_CLASS m_class;
        int m_top_level;
        bool m_accepted;
    } cases[] = {
        {ELEMENT_CLASS::VOSKA3, 8292, true},  {ELEMENT_CLASS::VOSKA3, 8809, false},
        {ELEMENT_CLASS::VOSKA3, 8332, false}, {ELEMENT_CLASS::VOSKA3, 8291, false},
        {ELEMENT_CLASS::VOSKA3, 8293, false}, {ELEMENT_CLASS::VOSKA3, 15723, false},
        {ELEMENT_CLASS::ZEB, 8809, true},     {ELEMENT_CLASS::ZEB, 8292, false},
        {ELEMENT_CLASS::ZEB, 9522, false},    {ELEMENT_CLASS::ZEB, 8808, false},
        {ELEMENT_CLASS::ZEB, 24622, false},   {ELEMENT_CLASS::DUV, 15723, true},
        {ELEMENT_CLASS::DUV, 24622, true},    {ELEMENT_CLASS::DUV, 15860, false},
        {ELEMENT_CLASS::DUV, 24624, false},   {ELEMENT_CLASS::DUV, 24623, false},
        {ELEMENT_CLASS::DUV, 8809, false},    {ELEMENT_CLASS::DUV, 0, false},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(std::string(info(test_case.m_class).m_name) + " top level " +
                     std::to_string(test_case.m_top_level));
        GRX_MICRO_TNODES_DAG graph;
        const GRX_DAG_NODE node = graph.add_node(test_case.m_top_level);
        // The top-level element itself, and a sub-block element under a parent
        // of that top-level kind: the base derives the same top-level kind.
        for (const bool with_parent : {false, true}) {
            SCOPED_TRACE(with_parent ? "sub-block element" : "top-level element");
            // Taken before the inner scope opens and compared after it closes, so the journal's
            // own storage does not count as a leak.
            const long long live_before = ALLOCATION_COUNTER::live();
            {
                HOST_CALL_JOURNAL journal;
                std::unique_ptr<PE> parent;
                std::unique_ptr<PE> element;
                const auto construct = [&] {
                    if (with_parent) {
                        parent =
                            std::make_unique<PE>(0, kind(test_case.m_top_level), node, nullptr);
                    }
                    // Under a parent the element's own kind is 1, which no row accepts, so the
                    // outcome depends on the top-level kind taken from the parent.
                    element = make_element(test_case.m_class, 1,
                                           kind(with_parent ? 1 : test_case.m_top_level), node,
                                           parent.get(), "top/a/b/pair_1/ch_0");
                };
                if (test_case.m_accepted) {
                    EXPECT_FALSE(report_of(construct).has_value());
                    // This has to stop the test on failure, because the next check dereferences
                    // the element.
                    ASSERT_TRUE(element);
                    EXPECT_EQ(element->get_top_level_type(), kind(test_case.m_top_level));
                    // Nothing of the host but the base constructor runs.
                    EXPECT_EQ(journal.count(HOST_CALL::PE_CONSTRUCTOR), with_parent ? 2U : 1U);
                    EXPECT_EQ(journal.calls().size(), journal.count(HOST_CALL::PE_CONSTRUCTOR));
                } else {
                    expect_report(test_case.m_class, top_level_message(test_case.m_class),
                                  construct);
                    EXPECT_FALSE(element);
                    // The base part was built and destroyed again: no element remains.
                    const std::vector<HOST_CALL> element_calls(journal.calls().end() - 3,
                                                               journal.calls().end());
                    // With a parent, the journal starts with the parent's own constructor call, so
                    // only the last three calls belong to the refused element.
                    EXPECT_EQ(element_calls,
                              (std::vector<HOST_CALL>{HOST_CALL::PE_CONSTRUCTOR,
                                                      HOST_CALL::MSG_INTERNAL_ERROR_REPORT,
                                                      HOST_CALL::PE_DESTRUCTOR}));
                }
                // The element was given a raw pointer to the parent, so it is released first.
                element.reset();
                parent.reset();
            }
            EXPECT_EQ(ALLOCATION_COUNTER::live(), live_before);
        }
    }
}

TEST(ElementConstruction, KeepsItsOwnCopyOfThePath)
{
    BLOCK voska3(ELEMENT_CLASS::VOSKA3);
    BLOCK duv(ELEMENT_CLASS::DUV);
    // The strings live on the heap so that the test can destroy them while the elements are still
    // in use.
    auto voska3_path = std::make_unique<std::string>("top/a/b/pair_11/ch_1");
    auto duv_path = std::make_unique<std::string>("top/a/duv_port_2");
    PE_KV_VOSKA3 channel(1, kind(8332), voska3.top_node(), &voska3.top(), *voska3_path);
    PE_KV_DUV port(2, kind(15862), duv.top_node(), &duv.top(), *duv_path);
    channel.set_attribute_value("powermode_ac_csr", "ON");
    channel.set_attribute_value("bti_protected", "TRUE");

    // The caller changes its string, then destroys it.
    voska3_path->assign("x/y/z/pair_0/ch_0");
    duv_path->assign("port_3");
    voska3_path.reset();
    duv_path.reset();
    // The expected 23 agrees with 2 * 11 + 1 for the original pair_11/ch_1. The overwritten text
    // also has five segments, so an element that still referred to it could export a different
    // location without any assertion failing.
    EXPECT_EQ(vexo_entry(channel, "ch_location"), "23");
    EXPECT_EQ(vexo_entry(port, "port_id"), "2");
}

TEST(ElementConstruction, KeepsAnEmptyPath)
{
    BLOCK voska3(ELEMENT_CLASS::VOSKA3);
    BLOCK duv(ELEMENT_CLASS::DUV);
    const PE_KV_VOSKA3 channel(1, kind(8332), voska3.top_node(), &voska3.top(), "");
    const PE_KV_DUV port(2, kind(15862), duv.top_node(), &duv.top(), "");
    PE_VEXO_INFO_MAP report_info;
    PE_VEXO_VALUE_MAP values;
    // The channel is const, so the attributes are set on the block's top-level element instead.
    voska3.top().set_attribute_value("powermode_ac_csr", "ON");
    voska3.top().set_attribute_value("bti_protected", "TRUE");
    // An empty path is one empty segment, and has no last character.
    expect_report(ELEMENT_CLASS::VOSKA3, "instance_path_nodes.size() == 5",
                  [&] { channel.get_vexo_info(report_info, values); });
    expect_report(ELEMENT_CLASS::DUV, "!m_instance_path.empty()",
                  [&] { port.get_vexo_info(report_info, values); });
}

TEST(ElementConstruction, CopiesAreIndependentOfTheirSource)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        BLOCK block(element_class, "top/a/b/pair_2/ch_1");
        block.top().set_attribute_value("powermode_ac_csr", "ON");
        block.top().set_attribute_value("bti_protected", "TRUE");
        block.top().set_attribute_value("powermode_ac", "ON");
        const GRX_MICRO_TNODES_ENUM vexo_kind = info(element_class).m_exporting_kind;
        std::unique_ptr<PE> source = block.sub_block(vexo_kind);
        source->set_global_heat_source(PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>("hs_3"));
        source->set_category(41);

        // Opened only after the source is complete, so that the journal holds nothing but the
        // calls made by copying.
        HOST_CALL_JOURNAL journal;
        const std::unique_ptr<PE> copy = copy_element(element_class, *source);
        EXPECT_EQ(journal.calls(), std::vector<HOST_CALL>{HOST_CALL::PE_COPY_CONSTRUCTOR});
        // The source goes before the copy is read, so a copy that only pointed into it would be
        // left without its data.
        source.reset();

        EXPECT_EQ(copy->get_type(), vexo_kind);
        EXPECT_EQ(copy->get_category(), 41);
        PE_VEXO_INFO_MAP report_info;
        PE_VEXO_VALUE_MAP values;
        EXPECT_TRUE(copy->get_vexo_info(report_info, values));
        // One path serves two classes: pair_2/ch_1 gives VOSKA3 the location 2 * 2 + 1 = 5,
        // written with two digits as "05", and its last character gives DUV the port "1". The ZEB
        // entry comes from the heat source set on the source element.
        switch (element_class) {
        case ELEMENT_CLASS::VOSKA3:
            EXPECT_EQ(report_info["ch_location"], "05");
            break;
        case ELEMENT_CLASS::ZEB:
            EXPECT_EQ(report_info["ch_die_location"], "hs_3");
            break;
        case ELEMENT_CLASS::DUV:
            EXPECT_EQ(report_info["port_id"], "1");
            break;
        }
    }
}

TEST(ElementConstruction, DeletingThroughTheRootBaseReleasesEverything)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        BLOCK block(element_class);
        const GRX_DAG_NODE node = block.graph().add_child(block.top_node(), 1);
        // A path too long for any small-string buffer, so that it has an
        // allocation of its own.
        const std::string path(200, 'p');
        // The block, the node and the path already exist here, so the difference covers only the
        // two elements.
        const long long live_before = ALLOCATION_COUNTER::live();
        // Ownership passes to a raw pointer of the root base type. Deleting through it is valid
        // only while PE_BASE has a virtual destructor, which is also what lets the derived class
        // free its path.
        PE_BASE* element =
            make_element(element_class, 1, kind(1), node, &block.top(), path).release();
        // Copying needs a PE, so the root pointer is cast back down; the reference form throws
        // std::bad_cast if the object is not one.
        PE_BASE* copy = copy_element(element_class, dynamic_cast<PE&>(*element)).release();
        {
            // The inner scope ends the journal before the live allocations are compared, as its
            // records may hold memory too.
            HOST_CALL_JOURNAL journal;
            delete element;
            delete copy;
            EXPECT_EQ(journal.calls(),
                      (std::vector<HOST_CALL>{HOST_CALL::PE_DESTRUCTOR, HOST_CALL::PE_DESTRUCTOR}));
        }
        EXPECT_EQ(ALLOCATION_COUNTER::live(), live_before);
    }
}
