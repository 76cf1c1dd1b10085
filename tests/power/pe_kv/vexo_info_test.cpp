/*
 * Checks get_vexo_info of the element classes VOSKA3, ZEB and DUV: which elements export, what
 * they add to the caller's two maps, and which errors they report. A test builds an
 * EXPORTING_ELEMENT, which holds a block, an element and the two maps, varies an input such as the
 * path, an attribute or the base's result, exports, and then looks at the maps. The maps start out
 * equal to CALLER_INFO and CALLER_VALUES, so an export that declines early is known by maps that
 * still equal these. One that got as far as the base is known by the entries of exported() and
 * EXPORTED_VALUES. Failures run inside expect_report, which is given the class, the text of the
 * report and the call.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "host/msg_debug_log.h"
#include "tests/support/element_test_support.h"

using namespace pe_kv_test;

namespace {

// Not empty on purpose: a test that expects no export compares against these, and so catches an
// export that clears the caller's maps as well as one that adds to them.
const PE_VEXO_INFO_MAP CALLER_INFO{{"caller_key", "caller_value"}};
const PE_VEXO_VALUE_MAP CALLER_VALUES{{"caller_number", 2.0F}};

// The caller's entries, the base's, then `own`.
PE_VEXO_INFO_MAP exported(std::initializer_list<std::pair<const std::string, std::string>> own)
{
    PE_VEXO_INFO_MAP entries{{"caller_key", "caller_value"}, {"base_key", "base_value"}};
    for (const auto& [key, value] : own) {
        // Assignment, not insert, so an own entry replaces one of the same key, as the export
        // itself must do. With an empty list the result is the caller's entry and the base's
        // alone.
        entries[key] = value;
    }
    return entries;
}

// No number comes from the element's own class, so one constant serves all the classes. Both
// numbers are exact in binary floating point, which lets whole maps be compared with ==.
const PE_VEXO_VALUE_MAP EXPORTED_VALUES{{"caller_number", 2.0F}, {"base_number", 1.0F}};

// A class derived further from an element, with a heat source of its own.
template <class ELEMENT>
class OWN_HEAT_SOURCE : public ELEMENT
{
public:
    using ELEMENT::ELEMENT;
    // Gives a value other than the one stored with set_global_heat_source, so an export that read
    // the stored value without the virtual call would be told apart.
    PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE> get_global_heat_source() const override
    {
        return PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>("hs_derived");
    }
};

class VexoInfoTest : public ::testing::Test
{
protected:
    // Emptied before and after: the tests compare the whole log, so a message left by an earlier
    // test would fail them, and one left here would reach the tests that follow in the same
    // process.
    void SetUp() override { MSG_DEBUG_LOG::clear(); }
    void TearDown() override { MSG_DEBUG_LOG::clear(); }
};

} // namespace

TEST_F(VexoInfoTest, AnUnusedElementExportsNothingWhateverItsKind)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        // The top-level kind is reported as unhandled when the element is used, as the next test
        // shows. Here the same kind must pass in silence, so the export has to ask whether the
        // element is used before it looks at the kind.
        for (const GRX_MICRO_TNODES_ENUM element_kind :
             {info(element_class).m_exporting_kind, info(element_class).m_top_level, kind(1)}) {
            SCOPED_TRACE(std::string(info(element_class).m_name) + " kind " +
                         std::to_string(element_kind));
            EXPORTING_ELEMENT exporting(element_class);
            const std::unique_ptr<PE> element = exporting.m_block.sub_block(element_kind);
            element->set_used(false);
            // Made after the element is set up, so that the calls of the set-up do not count. An
            // empty journal means that not even the text of the type was asked for.
            HOST_CALL_JOURNAL journal;
            EXPECT_FALSE(element->get_vexo_info(exporting.m_report_info, exporting.m_values));
            EXPECT_EQ(exporting.m_report_info, CALLER_INFO);
            EXPECT_EQ(exporting.m_values, CALLER_VALUES);
            EXPECT_TRUE(journal.calls().empty());
            EXPECT_TRUE(MSG_DEBUG_LOG::messages().empty());
        }
    }
}

TEST_F(VexoInfoTest, AUsedElementOfAnotherKindIsUnhandled)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        // The neighbours on both sides of the exporting kind catch a comparison by range where
        // equality is needed: for DUV, which exports kind 15862, these are 15861 and 15863.
        std::vector<GRX_MICRO_TNODES_ENUM> kinds{
            info(element_class).m_top_level, kind(info(element_class).m_exporting_kind - 1),
            kind(info(element_class).m_exporting_kind + 1), kind(0)};
        if (element_class == ELEMENT_CLASS::DUV) {
            kinds.push_back(GRX_MICRO_TNODES_Z8889B);
        }
        for (const GRX_MICRO_TNODES_ENUM element_kind : kinds) {
            SCOPED_TRACE(std::string(info(element_class).m_name) + " kind " +
                         std::to_string(element_kind));
            EXPORTING_ELEMENT exporting(element_class);
            const std::unique_ptr<PE> element = exporting.m_block.sub_block(element_kind);
            // Read before the journal starts; otherwise this call would stand in the journal as a
            // second PE_GET_TYPE_STR and the list expected below would not match.
            const std::string kind_text = element->get_type_str();
            HOST_CALL_JOURNAL journal;
            expect_report(element_class, "Unhandled POWER_ELEMENT type in get_vexo_info", [&] {
                element->get_vexo_info(exporting.m_report_info, exporting.m_values);
            });
            const std::vector<MSG_DEBUG_MESSAGE> debug{
                {"PE_KV", MSG_D_LEVEL_2,
                 std::string("Unhandled POWER_ELEMENT type in ") + info(element_class).m_name +
                     "::get_vexo_info: " + kind_text}};
            // The comparison expects one message in each pass, so it relies on take() to leave the
            // log empty for the next kind.
            EXPECT_EQ(MSG_DEBUG_LOG::take(), debug);
            // The order counts too. The type's text comes first because the debug message quotes
            // it, and the debug message comes before the internal error, so it is in the log
            // however the report leaves the function.
            EXPECT_EQ(journal.calls(), (std::vector<HOST_CALL>{
                                           HOST_CALL::PE_GET_TYPE_STR, HOST_CALL::MSG_LOCAL_VDEBUG,
                                           HOST_CALL::MSG_INTERNAL_ERROR_REPORT}));
            // An unhandled kind is turned away before the base is asked, so the base's entries are
            // absent as well.
            EXPECT_EQ(exporting.m_report_info, CALLER_INFO);
            EXPECT_EQ(exporting.m_values, CALLER_VALUES);
        }
    }
}

TEST_F(VexoInfoTest, AFailedBaseExportIsReportedWithItsEntriesKept)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        EXPORTING_ELEMENT exporting(element_class);
        // The base still writes its entries and then returns false. The export must stop with a
        // report of the condition, but it does not take back what is already in the caller's maps.
        exporting.m_element->set_base_vexo_result(false);
        expect_report(element_class, "ret_val", [&] { exporting.export_info(); });
        PE_VEXO_INFO_MAP expected = exported({});
        // The type is in the map when the failure is reported, while the heat source is not:
        // comparing the whole map would show a ch_die_location or die_location written after the
        // failed base.
        expected["pe_type"] = exporting.m_element->get_type_str();
        EXPECT_EQ(exporting.m_report_info, expected);
        EXPECT_EQ(exporting.m_values, EXPORTED_VALUES);
    }
}

TEST_F(VexoInfoTest, OwnEntriesReplaceTheBasesAndKeepAllOthers)
{
    // m_own holds the entries that the class itself must write. For pair_3/ch_1 the channel is 3 *
    // 2 + 1 = 7, padded to "07"; the port of DUV is the path's last character, "3". ZEB is given
    // an empty path, which shows that its export does not depend on one.
    const struct
    {
        ELEMENT_CLASS m_class;
        const char* m_path;
        PE_VEXO_INFO_MAP m_own;
    } cases[] = {
        {ELEMENT_CLASS::VOSKA3,
         "top/a/b/pair_3/ch_1",
         {{"ch_die_location", "hs_7"}, {"ch_location", "07"}}},
        {ELEMENT_CLASS::ZEB, "", {{"ch_die_location", "hs_7"}}},
        {ELEMENT_CLASS::DUV, "top/a/b/duv_port_3", {{"die_location", "hs_7"}, {"port_id", "3"}}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(info(test_case.m_class).m_name);
        EXPORTING_ELEMENT exporting(test_case.m_class, test_case.m_path);
        // The base writes every one of the element's keys, and the caller
        // already has them too.
        PE_VEXO_INFO_MAP base_entries{{"base_key", "base_value"}};
        // The two stale values differ, so a failure tells which one survived: "99" means that
        // neither the base nor the element wrote the key, "from the base" that the element did not
        // write after the base.
        for (const auto& [key, value] : test_case.m_own) {
            base_entries[key] = "from the base";
            exporting.m_report_info[key] = "99";
        }
        exporting.m_element->set_base_vexo_entries(base_entries);
        HOST_CALL_JOURNAL journal;
        EXPECT_TRUE(exporting.export_info());
        PE_VEXO_INFO_MAP expected{{"caller_key", "caller_value"},
                                  {"base_key", "base_value"},
                                  {"pe_type", exporting.m_element->get_type_str()}};
        for (const auto& [key, value] : test_case.m_own) {
            expected[key] = value;
        }
        EXPECT_EQ(exporting.m_report_info, expected);
        EXPECT_EQ(exporting.m_values, EXPORTED_VALUES);
        // A second call of the base after the element's own entries would bring "from the base"
        // back, so the count is held to one.
        EXPECT_EQ(journal.count(HOST_CALL::PE_GET_VEXO_INFO), 1U);
        EXPECT_TRUE(MSG_DEBUG_LOG::messages().empty());
    }
}

TEST_F(VexoInfoTest, TheHeatSourceIsCopiedUpToItsEnd)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        EXPORTING_ELEMENT exporting(element_class);
        // The length is passed because a plain C string would already end at the null here: 4 + 1
        // + 6 = 11 characters. An export that copied by length would carry all 11 and fail the
        // comparison with "hs_1".
        exporting.m_element->set_global_heat_source(
            PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>(std::string("hs_1\0hidden", 11)));
        EXPECT_TRUE(exporting.export_info());
        const std::string key =
            element_class == ELEMENT_CLASS::DUV ? "die_location" : "ch_die_location";
        // operator[] adds an empty string for a key that is absent, so an entry that was not
        // written shows up as "" against "hs_1".
        EXPECT_EQ(exporting.m_report_info[key], "hs_1");
    }
}

TEST_F(VexoInfoTest, TheHeatSourceComesThroughTheVirtualInterface)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        EXPORTING_ELEMENT exporting(element_class);
        const GRX_MICRO_TNODES_ENUM vexo_kind = info(element_class).m_exporting_kind;
        // Only the block and the maps of EXPORTING_ELEMENT are used in this test. The derived
        // element needs a node of its own, added under the block's top node.
        const GRX_DAG_NODE node =
            exporting.m_block.graph().add_child(exporting.m_block.top_node(), vexo_kind);
        // One path serves all the classes: VOSKA3 reads channel 1 * 2 + 0 = 2 from it, and DUV
        // reads the last character, 0, which is within its range of 0 to 3.
        const std::unique_ptr<PE> element = make_derived_element<OWN_HEAT_SOURCE>(
            element_class, 9, vexo_kind, node, &exporting.m_block.top(), "top/a/b/pair_1/ch_0");
        element->set_global_heat_source(PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>("hs_7"));
        EXPECT_TRUE(element->get_vexo_info(exporting.m_report_info, exporting.m_values));
        const std::string key =
            element_class == ELEMENT_CLASS::DUV ? "die_location" : "ch_die_location";
        EXPECT_EQ(exporting.m_report_info[key], "hs_derived");
    }
}

TEST_F(VexoInfoTest, Voska3ChannelLocationFromThePath)
{
    // The channel location is the pair's id times two plus the channel's id, written with two
    // digits and required to be below 24. So pair_11/ch_1 gives 23 and pair_12/ch_0 gives 24,
    // which is refused. Only the sum is limited: pair_0/ch_23 passes, though its channel id is far
    // above 1.
    const struct
    {
        // A path must split into five nodes, and empty ones count. "/a/b/pair_1/ch_0" has an empty
        // first node and so five; "////pair_1/ch_0" has four empty ones and so six. A slash at the
        // end adds an empty sixth node.
        const char* m_path;
        const char* m_ch_location; // or null when the export fails
        const char* m_message;
    } cases[] = {
        {"top/a/b/pair_11/ch_1", "23", nullptr},
        {"top/a/b/pair_0/ch_7", "07", nullptr},
        {"top/a/b/pair_0/ch_0", "00", nullptr},
        {"top/a/b/pair_5/ch_0", "10", nullptr},
        {"top/a/b/pair_0/ch_23", "23", nullptr},
        {"/a/b/pair_1/ch_0", "02", nullptr},
        {"a//b/pair_1/ch_0", "02", nullptr},
        {"////pair_1/ch_0", nullptr, "instance_path_nodes.size() == 5"},
        {"///pair_1/ch_0", "02", nullptr},
        {"top/a/b/pair_12/ch_0", nullptr, "ch_location < 24"},
        {"top/a/b/pair_0/ch_24", nullptr, "ch_location < 24"},
        {"a/b/pair_1/ch_0", nullptr, "instance_path_nodes.size() == 5"},
        {"a/b/c/pair_1/ch_0/", nullptr, "instance_path_nodes.size() == 5"},
        {"a/b/c/d/pair_1/ch_0", nullptr, "instance_path_nodes.size() == 5"},
        {"", nullptr, "instance_path_nodes.size() == 5"},
        // Ids whose true channel is far beyond 23, though 32-bit arithmetic
        // would wrap it around to a small one.
        {"top/a/b/pair_2147483648/ch_0", nullptr, "ch_location < 24"},
        {"top/a/b/pair_2147483647/ch_2", nullptr, "ch_location < 24"},
        {"top/a/b/pair_4294967295/ch_3", nullptr, "ch_location < 24"},
        {"top/a/b/pair_0/ch_4294967296", nullptr, "ch_location < 24"},
        {"top/a/b/pair_99999999999999999999/ch_1", nullptr, "ch_location < 24"},
    };
    // Modulo 2^32, pair_2147483648/ch_0 and pair_2147483647/ch_2 would both come to 0, and
    // pair_4294967295/ch_3 to 1, all of which look valid. The pair with twenty nines does not fit
    // 64 bits either, so the conversion itself has to cope with overflow.
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.m_path);
        EXPORTING_ELEMENT exporting(ELEMENT_CLASS::VOSKA3, test_case.m_path);
        if (test_case.m_ch_location != nullptr) {
            EXPECT_TRUE(exporting.export_info());
            EXPECT_EQ(exporting.m_report_info["ch_location"], test_case.m_ch_location);
        } else {
            expect_report(ELEMENT_CLASS::VOSKA3, test_case.m_message,
                          [&] { exporting.export_info(); });
            // Asked with count(), because operator[] would create the very key whose absence is
            // tested.
            EXPECT_EQ(exporting.m_report_info.count("ch_location"), 0U);
            // Every step before the path is done.
            EXPECT_EQ(exporting.m_report_info["ch_die_location"], "hs_7");
            EXPECT_EQ(exporting.m_report_info["base_key"], "base_value");
        }
    }
}

TEST_F(VexoInfoTest, Voska3InstanceIds)
{
    // The id starts after the last underscore, so pair_x_3 has id 3 and channel 06. In "pair_" the
    // underscore is at index 4, and 4 + 1 is not below the length of 5, so an empty id is refused
    // here and does not reach the digit check.
    const char* const delimiter_message =
        "delimiter_index != std::string::npos && delimiter_index + 1 < instance_name.length()";
    // Everything after the delimiter must be a digit. Signs and blanks, which the usual number
    // conversions accept at the front, are refused as letters are.
    const char* const digit_message =
        "instance_id_str.find_first_not_of(\"0123456789\") == std::string::npos";
    const struct
    {
        const char* m_pair;
        const char* m_channel;
        const char* m_ch_location; // or null when the export fails
        const char* m_message;
    } cases[] = {
        {"pair_x_3", "ch_0", "06", nullptr},
        {"pair_007", "ch_0", "14", nullptr},
        {"_1", "_1", "03", nullptr},
        {"pair_3", "ch_00001", "07", nullptr},
        {"pair", "ch_0", nullptr, delimiter_message},
        {"pair_", "ch_0", nullptr, delimiter_message},
        {"", "ch_0", nullptr, delimiter_message},
        {"pair_1", "ch", nullptr, delimiter_message},
        {"pair_1", "ch_", nullptr, delimiter_message},
        {"pair_3a", "ch_0", nullptr, digit_message},
        {"pair_-3", "ch_0", nullptr, digit_message},
        {"pair_+3", "ch_0", nullptr, digit_message},
        {"pair_ 3", "ch_0", nullptr, digit_message},
        {"pair_1", "ch_1x", nullptr, digit_message},
        // The pair segment is checked before the channel segment.
        {"pair", "ch_x", nullptr, delimiter_message},
        {"pair_x", "ch", nullptr, digit_message},
    };
    for (const auto& test_case : cases) {
        // The prefix gives three nodes, so the path has five even when the pair is empty:
        // top/a/b//ch_0 passes the check of the node count and fails at the delimiter.
        const std::string path =
            std::string("top/a/b/") + test_case.m_pair + "/" + test_case.m_channel;
        SCOPED_TRACE(path);
        EXPORTING_ELEMENT exporting(ELEMENT_CLASS::VOSKA3, path);
        if (test_case.m_ch_location != nullptr) {
            EXPECT_TRUE(exporting.export_info());
            EXPECT_EQ(exporting.m_report_info["ch_location"], test_case.m_ch_location);
        } else {
            expect_report(ELEMENT_CLASS::VOSKA3, test_case.m_message,
                          [&] { exporting.export_info(); });
            EXPECT_EQ(exporting.m_report_info["ch_die_location"], "hs_7");
        }
    }
}

TEST_F(VexoInfoTest, Voska3PowerModeAndProtection)
{
    // VOSKA3 declines quietly for one pair of values, AC_XCVR_CSR_OFF with FALSE, matched whole
    // and with regard to case. An empty attribute is reported instead, the power mode first: with
    // both empty, the report is about op_mode.
    const struct
    {
        const char* m_op_mode;
        const char* m_bti;
        // False both for an export that declines quietly and for one that ends in a report;
        // m_message tells the two apart.
        bool m_exports;
        const char* m_message; // or null
    } cases[] = {
        {"AC_XCVR_CSR_OFF", "FALSE", false, nullptr},
        {"AC_XCVR_CSR_OFF", "TRUE", true, nullptr},
        {"AC_XCVR_CSR_OFF", "false", true, nullptr},
        {"AC_XCVR_CSR_OFF", "FALSE ", true, nullptr},
        {"ac_xcvr_csr_off", "FALSE", true, nullptr},
        {"AC_XCVR_CSR_ON", "FALSE", true, nullptr},
        {"AC_XCVR_CSR_OFF_", "FALSE", true, nullptr},
        {"", "", false, "!op_mode.empty()"},
        {"", "TRUE", false, "!op_mode.empty()"},
        {"AC_XCVR_CSR_OFF", "", false, "!bti_enabled.empty()"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(std::string(test_case.m_op_mode) + " / " + test_case.m_bti);
        EXPORTING_ELEMENT exporting(ELEMENT_CLASS::VOSKA3);
        exporting.m_block.top().set_attribute_value("powermode_ac_csr", test_case.m_op_mode);
        exporting.m_block.top().set_attribute_value("bti_protected", test_case.m_bti);
        if (test_case.m_message != nullptr) {
            expect_report(ELEMENT_CLASS::VOSKA3, test_case.m_message,
                          [&] { exporting.export_info(); });
        } else {
            EXPECT_EQ(exporting.export_info(), test_case.m_exports);
        }
        if (!test_case.m_exports) {
            EXPECT_EQ(exporting.m_report_info, CALLER_INFO);
            EXPECT_EQ(exporting.m_values, CALLER_VALUES);
            // The attributes are looked at before the base is called, which is why a declined or
            // failed export leaves both maps as the caller gave them.
            EXPECT_EQ(exporting.m_element->get_base_vexo_calls(), 0);
        } else {
            // Written after the base's entries and the heat source, so its presence shows that the
            // export went through to the path.
            EXPECT_EQ(exporting.m_report_info.at("ch_location"), "02");
        }
    }
}

TEST_F(VexoInfoTest, ZebPowerMode)
{
    // ZEB declines for the exact word DISABLED alone; the word that can stop VOSKA3 lets it
    // export.
    const struct
    {
        const char* m_op_mode;
        bool m_exports;
        const char* m_message; // or null
    } cases[] = {
        {"DISABLED", false, nullptr},       {"disabled", true, nullptr},
        {"DISABLED ", true, nullptr},       {"ENABLED", true, nullptr},
        {"AC_XCVR_CSR_OFF", true, nullptr}, {"", false, "!op_mode.empty()"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.m_op_mode);
        EXPORTING_ELEMENT exporting(ELEMENT_CLASS::ZEB);
        exporting.m_block.top().set_attribute_value("powermode_ac", test_case.m_op_mode);
        // The VOSKA3 attributes mean nothing to a ZEB element.
        exporting.m_block.top().set_attribute_value("powermode_ac_csr", "");
        if (test_case.m_message != nullptr) {
            expect_report(ELEMENT_CLASS::ZEB, test_case.m_message,
                          [&] { exporting.export_info(); });
        } else {
            EXPECT_EQ(exporting.export_info(), test_case.m_exports);
        }
        if (test_case.m_exports) {
            // The kind's number is written out here rather than taken from get_type_str(), so the
            // text of pe_type is itself pinned down.
            EXPECT_EQ(exporting.m_report_info, exported({{"pe_type", "GRX_MICRO_TNODES_ENUM(9522)"},
                                                         {"ch_die_location", "hs_7"}}));
        } else {
            EXPECT_EQ(exporting.m_report_info, CALLER_INFO);
            EXPECT_EQ(exporting.m_values, CALLER_VALUES);
            EXPECT_EQ(exporting.m_element->get_base_vexo_calls(), 0);
        }
    }
}

TEST_F(VexoInfoTest, DuvPortIdIsThePathsLastCharacter)
{
    // One character is read, not the number after the underscore: port_12 gives "2", and a path of
    // just "3" will do. The range needs both its ends: '/' is the character right below '0', so a
    // check against 3 alone could let it pass as a negative id.
    const struct
    {
        const char* m_path;
        const char* m_port_id; // or null when the export fails
    } cases[] = {
        {"top/a/duv_port_0", "0"},     {"top/a/duv_port_1", "1"},     {"top/a/duv_port_2", "2"},
        {"top/a/duv_port_3", "3"},     {"top/a/port_12", "2"},        {"3", "3"},
        {"top/a/duv_port_4", nullptr}, {"top/a/duv_port_9", nullptr}, {"top/a/duv_port_x", nullptr},
        {"top/a/duv_port_", nullptr},  {"top/a/duv_port/", nullptr},  {"top/a/duv_port ", nullptr},
        {"top/a/duv_port_-", nullptr}, {"top/a/duv_port_+", nullptr},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.m_path);
        EXPORTING_ELEMENT exporting(ELEMENT_CLASS::DUV, test_case.m_path);
        // No attribute has a say.
        exporting.m_block.top().set_attribute_value("powermode_ac", "DISABLED");
        exporting.m_block.top().set_attribute_value("powermode_ac_csr", "AC_XCVR_CSR_OFF");
        if (test_case.m_port_id != nullptr) {
            EXPECT_TRUE(exporting.export_info());
            EXPECT_EQ(exporting.m_report_info,
                      exported({{"pe_type", "GRX_MICRO_TNODES_ENUM(15862)"},
                                {"die_location", "hs_7"},
                                {"port_id", test_case.m_port_id}}));
        } else {
            expect_report(ELEMENT_CLASS::DUV, "port_id_int >=0 && port_id_int <= 3",
                          [&] { exporting.export_info(); });
            // The port is checked last, so the base's entries and the heat source stay in the map
            // when it fails.
            EXPECT_EQ(exporting.m_report_info.count("port_id"), 0U);
            EXPECT_EQ(exporting.m_report_info["die_location"], "hs_7");
            EXPECT_EQ(exporting.m_report_info["base_key"], "base_value");
        }
    }
}

TEST_F(VexoInfoTest, DuvWithAnEmptyPathReportsIt)
{
    // An empty path has no last character to read, so it needs a check of its own ahead of the
    // range check, with its own text. It too comes after the base and the heat source.
    EXPORTING_ELEMENT exporting(ELEMENT_CLASS::DUV, "");
    expect_report(ELEMENT_CLASS::DUV, "!m_instance_path.empty()", [&] { exporting.export_info(); });
    EXPECT_EQ(exporting.m_report_info["die_location"], "hs_7");
    EXPECT_EQ(exporting.m_report_info["base_key"], "base_value");
    EXPECT_EQ(exporting.m_report_info.count("port_id"), 0U);
}
