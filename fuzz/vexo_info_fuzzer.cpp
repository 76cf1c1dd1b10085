// The report export of every class, with the instance path, the block
// attributes, the heat source and the element's state drawn from the input.
// An independent model of the export says what each case must give: the
// result and the caller's maps, or the internal error with the maps as the
// failing step leaves them. Internal errors are expected outcomes; any other
// exception, a crash or a difference from the model is a finding.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "host/msg_debug_log.h"
#include "tests/support/element_test_support.h"

using namespace pe_kv_test;

namespace {

constexpr std::size_t TEXT_LIMIT = 128;

// What get_vexo_info must leave: a report, or a result; and the maps.
struct EXPECTED_EXPORT
{
    std::optional<std::string> m_report;
    bool m_result = false;
    PE_VEXO_INFO_MAP m_report_info;
    PE_VEXO_VALUE_MAP m_values;
};

// The decimal number after the last '_' of a path segment, read as the
// host's gen_atoi reads it: clamped to the range of int. Empty when the
// segment is not of that form, with the message of the failed check.
std::optional<std::uint32_t> instance_id(const std::string& segment, std::string& failed_check)
{
    const std::size_t delimiter = segment.rfind('_');
    if (delimiter == std::string::npos || delimiter + 1 >= segment.size()) {
        failed_check = "delimiter_index != std::string::npos && delimiter_index + 1 < "
                       "instance_name.length()";
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = delimiter + 1; i < segment.size(); ++i) {
        const char c = segment[i];
        if (c < '0' || c > '9') {
            failed_check = "instance_id_str.find_first_not_of(\"0123456789\") == std::string::npos";
            return std::nullopt;
        }
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'),
                                        static_cast<std::uint64_t>(INT_MAX));
    }
    return static_cast<std::uint32_t>(value);
}

std::vector<std::string> segments_of(const std::string& path)
{
    std::vector<std::string> segments(1);
    for (const char c : path) {
        if (c == '/') {
            segments.emplace_back();
        } else {
            segments.back() += c;
        }
    }
    return segments;
}

// The export as the classes promise it, step by step. The base part is the
// host's own PE::get_vexo_info, called on the element itself.
EXPECTED_EXPORT expected_export(ELEMENT_CLASS element_class, const PE& element,
                                const std::string& path, const std::string& heat_source,
                                EXPECTED_EXPORT expected)
{
    const auto report = [&expected](const std::string& message) {
        expected.m_report = message;
        return expected;
    };
    if (!element.is_used()) {
        return expected;
    }
    if (element.get_type() != info(element_class).m_exporting_kind) {
        return report("Unhandled POWER_ELEMENT type in get_vexo_info");
    }
    if (element_class == ELEMENT_CLASS::VOSKA3) {
        const std::string op_mode = element.get_attribute_value("powermode_ac_csr");
        const std::string bti_enabled = element.get_attribute_value("bti_protected");
        if (op_mode.empty()) {
            return report("!op_mode.empty()");
        }
        if (bti_enabled.empty()) {
            return report("!bti_enabled.empty()");
        }
        if (op_mode == "AC_XCVR_CSR_OFF" && bti_enabled == "FALSE") {
            return expected;
        }
    } else if (element_class == ELEMENT_CLASS::ZEB) {
        const std::string op_mode = element.get_attribute_value("powermode_ac");
        if (op_mode.empty()) {
            return report("!op_mode.empty()");
        }
        if (op_mode == "DISABLED") {
            return expected;
        }
    }
    if (!element.PE::get_vexo_info(expected.m_report_info, expected.m_values)) {
        return report("ret_val");
    }
    expected
        .m_report_info[element_class == ELEMENT_CLASS::DUV ? "die_location" : "ch_die_location"] =
        heat_source;
    if (element_class == ELEMENT_CLASS::VOSKA3) {
        const std::vector<std::string> segments = segments_of(path);
        if (segments.size() != 5) {
            return report("instance_path_nodes.size() == 5");
        }
        std::string failed_check;
        const std::optional<std::uint32_t> pair_id = instance_id(segments[3], failed_check);
        if (!pair_id) {
            return report(failed_check);
        }
        const std::optional<std::uint32_t> channel_id = instance_id(segments[4], failed_check);
        if (!channel_id) {
            return report(failed_check);
        }
        const std::uint64_t channel = 2 * std::uint64_t{*pair_id} + *channel_id;
        if (channel >= 24) {
            return report("ch_location < 24");
        }
        expected.m_report_info["ch_location"] =
            std::string(1, static_cast<char>('0' + channel / 10)) +
            static_cast<char>('0' + channel % 10);
    } else if (element_class == ELEMENT_CLASS::DUV) {
        if (path.empty()) {
            return report("!m_instance_path.empty()");
        }
        const char port = path.back();
        if (port < '0' || port > '3') {
            return report("port_id_int >=0 && port_id_int <= 3");
        }
        expected.m_report_info["port_id"] = std::string(1, port);
    }
    expected.m_result = true;
    return expected;
}

std::string describe(const EXPECTED_EXPORT& outcome)
{
    std::ostringstream text;
    text << (outcome.m_report ? "report \"" + *outcome.m_report + "\"" : "no report") << ", result "
         << outcome.m_result << "\n";
    for (const auto& [key, value] : outcome.m_report_info) {
        text << "  " << key << " = " << value << "\n";
    }
    const std::map<std::string, float> values(outcome.m_values.begin(), outcome.m_values.end());
    for (const auto& [key, value] : values) {
        text << "  " << key << " : " << value << "\n";
    }
    return text.str();
}

GRX_MICRO_TNODES_ENUM element_kind(ELEMENT_CLASS element_class, FUZZ_INPUT& input)
{
    const GRX_MICRO_TNODES_ENUM exporting = info(element_class).m_exporting_kind;
    const std::uint8_t selector = input.byte();
    if (selector < 192) {
        return exporting;
    }
    const GRX_MICRO_TNODES_ENUM others[] = {info(element_class).m_top_level, kind(exporting - 1),
                                            kind(exporting + 1), kind(0),
                                            kind(static_cast<int>(input.number(2)))};
    return others[selector % std::size(others)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FUZZ_INPUT input(data, size);
    const ELEMENT_CLASS element_class = ALL_CLASSES[input.choice(std::size(ALL_CLASSES))];
    const std::uint8_t flags = input.byte();
    const GRX_MICRO_TNODES_ENUM type = element_kind(element_class, input);
    const std::string path = input.text(TEXT_LIMIT);
    const std::string power_mode = input.text(TEXT_LIMIT);
    const std::string protection = input.text(TEXT_LIMIT);
    const std::string heat_source = input.text(TEXT_LIMIT);

    BLOCK block(element_class, path);
    // Block attributes live on the top level; every text, the empty one
    // included, is a value.
    block.top().set_attribute_value(
        element_class == ELEMENT_CLASS::ZEB ? "powermode_ac" : "powermode_ac_csr", power_mode);
    block.top().set_attribute_value("bti_protected", protection);
    std::unique_ptr<PE> element = block.sub_block(type, path);
    element->set_used((flags & 0x07) != 0);
    element->set_base_vexo_result((flags & 0x18) != 0x18);
    element->set_global_heat_source(PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>(heat_source));
    if ((flags & 0x20) != 0) {
        element->set_base_vexo_entries({{"ch_die_location", "base"}, {"base_key", "base"}});
        element->set_base_vexo_values({{"base_number", 1.0F}});
    }
    if ((flags & 0x40) != 0) {
        // The engine may export from a copy of an element.
        element = copy_element(element_class, *element);
    }

    EXPECTED_EXPORT before;
    if ((flags & 0x80) != 0) {
        before.m_report_info = {{"ch_location", "99"}, {"port_id", "9"}, {"caller", "kept"}};
        before.m_values = {{"caller_number", 2.0F}};
    }
    const EXPECTED_EXPORT expected =
        expected_export(element_class, *element, path, heat_source, before);

    MSG_DEBUG_LOG::clear();
    EXPECTED_EXPORT actual = before;
    try {
        actual.m_result = element->get_vexo_info(actual.m_report_info, actual.m_values);
    } catch (const MSG_INTERNAL_ERROR& report) {
        fuzz_check(report.module() == "PE_KV" && report.file() == info(element_class).m_source,
                   "a report from elsewhere than the element's source", report.what());
        actual.m_report = report.message();
    }
    fuzz_check(describe(actual) == describe(expected), "the export differs from the model",
               "actual:\n" + describe(actual) + "expected:\n" + describe(expected));

    // The unhandled kind, and only it, is announced by a debug message.
    const std::vector<MSG_DEBUG_MESSAGE> messages = MSG_DEBUG_LOG::take();
    const bool unhandled =
        expected.m_report && *expected.m_report == "Unhandled POWER_ELEMENT type in get_vexo_info";
    fuzz_check(messages.size() == (unhandled ? 1U : 0U),
               "debug messages without an unhandled kind");
    if (unhandled) {
        fuzz_check(messages.front().m_text == "Unhandled POWER_ELEMENT type in " +
                                                  std::string(info(element_class).m_name) +
                                                  "::get_vexo_info: " + element->get_type_str(),
                   "the debug message of the unhandled kind", messages.front().m_text);
    }
    return 0;
}
