// The toggle-rate annotation of every class over a port attribute map whose
// shape, port and attribute kinds and clock texts come from the input: maps
// that are missing, decoys on the way to them, ports with no, one or several
// attribute nodes, ports shared between places of the graph, port name lists
// of the wrong length, texts that are no frequency. An independent model of
// the walk, built on the host's own services, says which toggle rates each
// case sets and which internal error ends it. Internal errors are expected
// outcomes; any other exception, a crash or a difference from the model is a
// finding.
#include <algorithm>
#include <cstdint>
#include <iterator>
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

constexpr std::size_t TEXT_LIMIT = 64;
constexpr int ATTRIBUTE_KINDS = 16;
constexpr GRX_MICRO_TNODES_ENUM FIRST_ATTRIBUTE_KIND = kind(20000);
constexpr GRX_MICRO_TNODES_ENUM FIRST_PORT_KIND = kind(30000);
constexpr GRX_MICRO_TNODES_ENUM PORT_ATTR_MAP_KIND = kind(8741);

// The host's frequency reader, which the model uses as the element does.
struct DATARATE : PE
{
    using PE::get_datarate_from_string;
};

// What a kind means to annotate_toggle_rate of a class.
enum class ROLE
{
    TOP_LEVEL,
    MAPPED,
    UNHANDLED,
};

ROLE role_of(ELEMENT_CLASS element_class, GRX_MICRO_TNODES_ENUM type)
{
    const int value = static_cast<int>(type);
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        if (value == 8292) {
            return ROLE::TOP_LEVEL;
        }
        for (const int mapped :
             {8318, 8319, 8320, 8323, 8330, 8332, 8335, 8337, 8339, 8341, 8415}) {
            if (value == mapped) {
                return ROLE::MAPPED;
            }
        }
        return ROLE::UNHANDLED;
    case ELEMENT_CLASS::ZEB:
        if (value == 8809) {
            return ROLE::TOP_LEVEL;
        }
        return value == 9514 || value == 9515 || (value >= 9518 && value <= 9525) ? ROLE::MAPPED
                                                                                  : ROLE::UNHANDLED;
    case ELEMENT_CLASS::DUV:
        if (value == 15723 || value == 24622) {
            return ROLE::TOP_LEVEL;
        }
        return (value >= 15860 && value <= 15867) || value == 24624 || value == 24625
                   ? ROLE::MAPPED
                   : ROLE::UNHANDLED;
    }
    return ROLE::UNHANDLED;
}

// Kinds worth trying for each class: its table and the kinds around it.
GRX_MICRO_TNODES_ENUM element_kind(ELEMENT_CLASS element_class, FUZZ_INPUT& input)
{
    static const std::vector<int> kinds[] = {
        {8292, 8318, 8319, 8320, 8323, 8330, 8332, 8335, 8337, 8339, 8341, 8415, 8324, 8317, 8321},
        {8809, 9514, 9515, 9518, 9519, 9520, 9521, 9522, 9523, 9524, 9525, 9516, 9517, 9526},
        {15723, 24622, 15860, 15861, 15862, 15863, 15864, 15865, 15866, 15867, 24624, 24625, 24623,
         15868, 15859},
    };
    const std::vector<int>& candidates = kinds[static_cast<int>(element_class)];
    const std::size_t selector = input.byte();
    if (selector < 240) {
        return kind(candidates[selector % candidates.size()]);
    }
    return kind(static_cast<int>(input.number(2)));
}

struct OUTCOME
{
    std::optional<std::string> m_report;
    std::vector<PE_TOGGLE_RATE> m_rates;
};

std::string describe(const OUTCOME& outcome)
{
    std::ostringstream text;
    text << (outcome.m_report ? "report \"" + *outcome.m_report + "\"" : "no report") << "\n";
    for (const PE_TOGGLE_RATE& rate : outcome.m_rates) {
        text << "  " << rate.m_port << " = " << rate.m_rate << "\n";
    }
    return text.str();
}

// The walk as the classes promise it, on the element's own graph and
// attributes, through the host's services.
OUTCOME expected_walk(ELEMENT_CLASS element_class, const PE& element)
{
    OUTCOME expected;
    switch (role_of(element_class, element.get_type())) {
    case ROLE::TOP_LEVEL:
        return expected;
    case ROLE::UNHANDLED:
        expected.m_report = "PE_KV: Unhandled POWER_ELEMENT type in annotate_toggle_rate";
        return expected;
    case ROLE::MAPPED:
        break;
    }
    const GRX_DAG_NODE root = PE::move_to_micro_tnode(
        element.get_node(), GRX_MICRO_TNODES_PATH{PORT_ATTR_MAP_KIND, element.get_type()});
    if (!root) {
        expected.m_report = "PE_KV: port_attr_map_root";
        return expected;
    }
    const GRX_DAG_NODE::CHILDREN ports = root.get_children();
    if (element.get_bcm_port_names().size() != ports.size()) {
        expected.m_report = "PE_KV: m_bcm_port_names.size() == children.size()";
        return expected;
    }
    for (const GRX_DAG_NODE port : ports) {
        const GRX_DAG_NODE::CHILDREN attributes = port.get_children();
        if (attributes.size() != 1) {
            expected.m_report = "PE_KV: attribute_children.size() == 1";
            return expected;
        }
        const std::string frequency = element.get_attribute_value(attributes.front().key());
        if (frequency.empty()) {
            expected.m_report = "PE_KV: !clk_freq_str.empty()";
            return expected;
        }
        try {
            const float rate = DATARATE::get_datarate_from_string(frequency) * 2.0F;
            expected.m_rates.push_back(PE_TOGGLE_RATE{port.key(), rate});
        } catch (const MSG_INTERNAL_ERROR& report) {
            expected.m_report = report.module() + ": " + report.message();
            return expected;
        }
    }
    return expected;
}

// Links `child` below `parent` where the graph allows it: a cycle is refused,
// and the graph stays as it was.
void link(GRX_MICRO_TNODES_DAG& graph, GRX_DAG_NODE parent, GRX_DAG_NODE child)
{
    try {
        graph.link(parent, child);
    } catch (const MSG_INTERNAL_ERROR&) {
    }
}

// The map below `element_node`, shaped by the input.
void build_map(FUZZ_INPUT& input, GRX_MICRO_TNODES_DAG& graph, GRX_DAG_NODE element_node,
               PE& element, std::vector<GRX_DAG_NODE>& nodes)
{
    const std::uint8_t shape = input.byte();
    if ((shape & 0x01) != 0) {
        // A decoy first: the walk follows the first child of each kind only.
        const GRX_DAG_NODE decoy = graph.add_child(element_node, PORT_ATTR_MAP_KIND);
        if ((shape & 0x02) != 0) {
            graph.add_child(decoy, kind(element.get_type() + 1));
        }
        nodes.push_back(decoy);
    }
    GRX_DAG_NODE root;
    if ((shape & 0x04) == 0) {
        const GRX_DAG_NODE map = graph.add_child(element_node, PORT_ATTR_MAP_KIND);
        root = graph.add_child(map, (shape & 0x08) == 0 ? element.get_type()
                                                        : kind(element.get_type() ^ 1));
        nodes.push_back(map);
        nodes.push_back(root);
    }
    const std::size_t port_count = input.choice(9);
    static const std::size_t ATTRIBUTE_COUNTS[] = {1, 1, 1, 1, 1, 1, 1, 0, 2, 3};
    std::vector<GRX_DAG_NODE> ports;
    for (std::size_t i = 0; i < port_count && root; ++i) {
        const std::uint8_t port_byte = input.byte();
        if ((port_byte & 0x80) != 0 && !ports.empty()) {
            // The same port node reached twice: the graph is a DAG.
            link(graph, root, ports[port_byte % ports.size()]);
            continue;
        }
        const GRX_DAG_NODE port = graph.add_child(root, kind(FIRST_PORT_KIND + port_byte));
        const std::size_t attribute_count =
            ATTRIBUTE_COUNTS[input.choice(std::size(ATTRIBUTE_COUNTS))];
        for (std::size_t a = 0; a < attribute_count; ++a) {
            graph.add_child(port, kind(FIRST_ATTRIBUTE_KIND + input.choice(ATTRIBUTE_KINDS)));
        }
        ports.push_back(port);
        nodes.push_back(port);
    }
    const std::size_t mapped_ports = root ? root.get_children().size() : 0;
    static const int NAME_COUNT_OFFSETS[] = {0, 0, 0, 0, 0, 0, -1, 1, 2};
    const int offset = NAME_COUNT_OFFSETS[input.choice(std::size(NAME_COUNT_OFFSETS))];
    const std::size_t name_count = offset < 0
                                       ? mapped_ports - std::min<std::size_t>(mapped_ports, 1)
                                       : mapped_ports + static_cast<std::size_t>(offset);
    // The names are never read, only counted: any kinds will do.
    element.set_bcm_port_names(std::vector<GRX_MICRO_TNODES_ENUM>(name_count, kind(1)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FUZZ_INPUT input(data, size);
    const ELEMENT_CLASS element_class = ALL_CLASSES[input.choice(std::size(ALL_CLASSES))];
    const GRX_MICRO_TNODES_ENUM type = element_kind(element_class, input);
    const std::uint8_t placement = input.byte();

    BLOCK block(element_class, "top/a/b/pair_1/ch_0");
    GRX_MICRO_TNODES_DAG& graph = block.graph();
    const GRX_DAG_NODE element_node = graph.add_child(block.top_node(), type);
    std::unique_ptr<PE> element =
        make_element(element_class, 1, type, element_node, &block.top(), "top/a/b/pair_1/ch_0");
    std::vector<GRX_DAG_NODE> nodes{block.top_node(), element_node};
    build_map(input, graph, element_node, *element, nodes);

    // Clock texts: on the block's top level, or on the element itself, which
    // then hides the block's value; a text left out is no value at all.
    for (int a = 0; a < ATTRIBUTE_KINDS && !input.exhausted(); ++a) {
        PE& holder = (placement >> (a % 8) & 1) != 0 ? *element : block.top();
        holder.set_attribute_value(kind(FIRST_ATTRIBUTE_KIND + a), input.text(TEXT_LIMIT));
    }
    // What is left links nodes to one another, as far as the graph allows it;
    // a few links make every shape that more would.
    for (int links = 0; links < 8 && !input.exhausted(); ++links) {
        const GRX_DAG_NODE parent = nodes[input.choice(nodes.size())];
        const GRX_DAG_NODE child = nodes[input.choice(nodes.size())];
        link(graph, parent, child);
    }

    const OUTCOME expected = expected_walk(element_class, *element);
    MSG_DEBUG_LOG::clear();
    OUTCOME actual;
    try {
        annotate_toggle_rate(element_class, *element);
    } catch (const MSG_INTERNAL_ERROR& report) {
        fuzz_check(report.module() != "PE_KV" || report.file() == info(element_class).m_source,
                   "a report from elsewhere than the element's source", report.what());
        actual.m_report = report.module() + ": " + report.message();
    }
    actual.m_rates = element->get_toggle_rates();
    fuzz_check(describe(actual) == describe(expected), "the walk differs from the model",
               "actual:\n" + describe(actual) + "expected:\n" + describe(expected));
    const std::size_t messages = MSG_DEBUG_LOG::take().size();
    fuzz_check(messages == (role_of(element_class, type) == ROLE::UNHANDLED ? 1U : 0U),
               "a debug message without an unhandled kind");
    return 0;
}
