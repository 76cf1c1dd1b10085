// Designs for the tests of a streamed run: blocks of the three classes,
// the VOSKA3 blocks failing in one of the flow's operations, each way as
// the engine's elements refuse it, and a few ZEB blocks whose power
// overflows in the scaling.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace pe_kv_test {

// Where a generated block fails, if it does: one way for each operation.
enum class FAULT
{
    NONE,
    // The top level is of a kind that the class named refuses.
    CONSTRUCT,
    // A sub-block kind that the class does not classify.
    ANNOTATE_POWER,
    // A sub-block kind that is classified but has no toggle rates.
    ANNOTATE_TOGGLE_RATE,
    // A rail power of a rail without a supply.
    SCALE,
    // A channel beyond the last.
    GET_VEXO_INFO,
};
constexpr int FAULT_COUNT = 6;

inline std::string voska3_block(std::size_t index, FAULT fault)
{
    const std::size_t pair = fault == FAULT::GET_VEXO_INFO ? 12 : index % 12;
    std::string sub_blocks =
        R"({"kind": 8332, "power": {"3030": 0.125, "3036": 0.048},
            "port_attr_map": {"ports": [{"kind": 20001, "attributes": [9101]},
                                        {"kind": 20002, "attributes": [9102]}]}},
           {"kind": 8318, "power": {"3036": 0.0625)";
    sub_blocks += fault == FAULT::SCALE ? R"(, "6014": 0.5}, )" : "}, ";
    sub_blocks += R"("port_attr_map": {"ports": [{"kind": 20011, "attributes": [9101]}]}})";
    if (fault == FAULT::ANNOTATE_POWER) {
        sub_blocks += R"(, {"kind": 8321})";
    }
    if (fault == FAULT::ANNOTATE_TOGGLE_RATE) {
        sub_blocks += R"(, {"kind": 8324})";
    }
    return fmt::format(
        R"({{"instance": "top/hssi_{0}/voska3_{0}/pair_{1}/ch_{2}", "top_level_kind": 8292, {3}
            "attributes": {{"powermode_ac_csr": "AC_XCVR_CSR_ON", "bti_protected": "TRUE"}},
            "kind_attributes": {{"9101": "156.25 MHz", "9102": "1.5 GHz"}},
            "defaults": {{"global_heat_source": "HSSI_{0}", "vid_bin": true,
                          "vid_max_voltage": 900, "supplies": {{"3030": 800, "3036": 850}}}},
            "top_level": {{"power": {{"3030": 0.012}}}},
            "sub_blocks": [{4}]}})",
        index, pair, index % 2, fault == FAULT::CONSTRUCT ? R"("class": "PE_KV_ZEB",)" : "",
        sub_blocks);
}

inline std::string zeb_block(std::size_t index)
{
    return fmt::format(
        R"({{"instance": "top/pcie_{0}/zeb_{0}", "top_level_kind": 8809,
            "attributes": {{"powermode_ac": "ENABLED"}}, "kind_attributes": {{"9201": "250 MHz"}},
            "defaults": {{"vid_bin": {1}, "vid_max_voltage": 880,
                          "supplies": {{"3030": 800, "8263": 820}}}},
            "sub_blocks": [{{"kind": 9522, "power": {{"3030": 0.21, "8263": {2}}},
                             "port_attr_map": {{"ports": [{{"kind": 21001, "attributes": [9201]}}]}}}},
                           {{"kind": 9514, "port_attr_map": {{"ports": []}}}}]}})",
        index, index % 3 == 0 ? "false" : "true",
        // Now and then a power that the scaling takes beyond a double.
        index % 7 == 1 ? "1.7e308" : "0.09");
}

inline std::string duv_block(std::size_t index)
{
    return fmt::format(
        R"({{"instance": "top/mem_{0}/duv_{0}/port_{1}", "top_level_kind": 15723,
            "attributes": {{"powermode_ac": "ENABLED"}}, "kind_attributes": {{"9301": "800 MHz"}},
            "defaults": {{"vid_bin": true, "vid_max_voltage": 950, "supplies": {{"3037": 900}}}},
            "sub_blocks": [{{"kind": 15862, "power": {{"3037": 0.3}},
                             "port_attr_map": {{"ports": [{{"kind": 22001, "attributes": [9301]}},
                                                          {{"kind": 22002, "attributes": [9301]}}]}}}},
                           {{"kind": 15860}}]}})",
        index, index % 4);
}

// A design of `blocks` blocks of the three classes, the VOSKA3 blocks each
// failing in one of the operations (or in none) at random.
inline std::string generated_design(unsigned seed, std::size_t blocks)
{
    std::mt19937 random(seed);
    std::string text = R"({"format_version": 1, "blocks": [)";
    for (std::size_t index = 0; index < blocks; ++index) {
        text += index == 0 ? "\n" : ",\n";
        switch (random() % 3) {
        case 0: {
            // Half of them fail, in each operation alike.
            const unsigned roll = random() % (2 * (FAULT_COUNT - 1));
            text += voska3_block(index, roll < FAULT_COUNT - 1 ? static_cast<FAULT>(1 + roll)
                                                               : FAULT::NONE);
            break;
        }
        case 1:
            text += zeb_block(index);
            break;
        default:
            text += duv_block(index);
            break;
        }
    }
    return text + "]}";
}

// A design of VOSKA3 blocks that fail as `faults` say, one block each.
inline std::string design_of(const std::vector<FAULT>& faults)
{
    std::string text = R"({"format_version": 1, "blocks": [)";
    for (std::size_t index = 0; index < faults.size(); ++index) {
        text += index == 0 ? "" : ",";
        text += voska3_block(index, faults[index]);
    }
    return text + "]}";
}

} // namespace pe_kv_test
