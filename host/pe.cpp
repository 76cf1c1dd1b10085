/*
 * Implements an element's host services: keeping the toggle rates and power calls it is given,
 * filling a report from stored base entries, walking a path of node kinds through a graph, and
 * reading clock texts as MHz. The services enter HOST_PROBE before they change any member, so an
 * injected fault leaves the element as it was. Frequency reading tries a per-thread cache first,
 * then splits the text into digits, exponent and unit, and converts once with the two exponents
 * added together.
 */
#include "host/pe.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/host_probe.h"
#include "host/host_request.h"
#include "host/msg_internal_error.h"

PE::PE(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent)
    : PE_BASE(id, type, node, parent)
{
    // Runs after the base and the members are built. If it throws, those are destroyed but ~PE
    // does not run, so no destructor call is noted.
    HOST_PROBE::enter(HOST_CALL::PE_CONSTRUCTOR);
}

PE::PE(const PE& source)
    : PE_BASE(source), m_bcm_port_names(source.m_bcm_port_names),
      m_toggle_rates(source.m_toggle_rates), m_ippwrmod_calls(source.m_ippwrmod_calls),
      m_base_vexo_entries(source.m_base_vexo_entries),
      m_base_vexo_values(source.m_base_vexo_values), m_base_vexo_result(source.m_base_vexo_result),
      m_base_vexo_calls(source.m_base_vexo_calls)
{
    HOST_PROBE::enter(HOST_CALL::PE_COPY_CONSTRUCTOR);
}

PE::~PE()
{
    HOST_PROBE::note(HOST_CALL::PE_DESTRUCTOR);
}

bool PE::get_vexo_info(PE_VEXO_INFO_MAP& report_info, PE_VEXO_VALUE_MAP& values) const
{
    HOST_PROBE::enter(HOST_CALL::PE_GET_VEXO_INFO);
    ++m_base_vexo_calls;
    // Written before the stored entries, so a stored entry with the key "pe_type" replaces it.
    report_info["pe_type"] = get_type_for_vexo();
    for (const auto& [key, value] : m_base_vexo_entries) {
        report_info[key] = value;
    }
    for (const auto& [key, value] : m_base_vexo_values) {
        values.set(key, value);
    }
    if (HOST_REQUEST* const request = HOST_PROBE::answer(HOST_CALL::PE_GET_VEXO_INFO)) {
        request->m_element = this;
        request->m_found = m_base_vexo_result;
    }
    return m_base_vexo_result;
}

// This and the other scale methods leave the value passed by reference unchanged, and they do not
// enter the probe.
void PE::scale_dynamic_power_at_vid_max(GRX_MICRO_TNODES_ENUM, double&) const {}

void PE::scale_routing_power(GRX_MICRO_TNODES_ENUM, double&) const {}

void PE::scale_static_power(GRX_MICRO_TNODES_ENUM, double&) const {}

void PE::scale_dynamic_power(GRX_MICRO_TNODES_ENUM, double&) const {}

void PE::scale_routing_power_at_vid_max(GRX_MICRO_TNODES_ENUM, double&) const {}

void PE::annotate_power_ippwrmod(bool use_default_model)
{
    HOST_PROBE::enter(HOST_CALL::PE_ANNOTATE_POWER_IPPWRMOD);
    m_ippwrmod_calls.push_back(use_default_model);
}

GRX_DAG_NODE PE::move_to_micro_tnode(GRX_DAG_NODE node, GRX_MICRO_TNODES_PATH path)
{
    HOST_PROBE::enter(HOST_CALL::PE_MOVE_TO_MICRO_TNODE);
    HOST_REQUEST* const request = HOST_PROBE::request();
    if (request != nullptr) {
        request->m_node = node;
        // back() needs a non-empty path, so an empty one is recorded as key 0.
        request->m_key = path.empty() ? 0 : path.back();
    }
    // Each step takes the first child of the wanted kind and does not come back to try a later
    // sibling of the same kind. A kind with no match makes current null, which ends the walk with
    // an empty result; an empty path yields the starting node itself.
    const GRX_MICRO_TNODES_DAG::NODE* current = node.node();
    for (const GRX_MICRO_TNODES_ENUM kind : path) {
        if (current == nullptr) {
            break;
        }
        const GRX_MICRO_TNODES_DAG::NODE* next = nullptr;
        for (const GRX_MICRO_TNODES_DAG::NODE* child : current->m_children) {
            if (child->m_key == kind) {
                next = child;
                break;
            }
        }
        current = next;
    }
    const GRX_DAG_NODE found =
        current != nullptr ? GRX_DAG_NODE(node.graph(), current) : GRX_DAG_NODE();
    if (request != nullptr) {
        request->m_found_node = found;
        request->m_found = static_cast<bool>(found);
    }
    return found;
}

void PE::set_toggle_rate(GRX_MICRO_TNODES_ENUM port, float rate)
{
    HOST_PROBE::enter(HOST_CALL::PE_SET_TOGGLE_RATE);
    // An element sets one rate per port of its block: the list is sized for
    // them at once, rather than grown rate by rate.
    if (m_toggle_rates.empty()) {
        // The reservation is only a size hint: rates beyond the number of port names are still
        // appended.
        m_toggle_rates.reserve(m_bcm_port_names.size());
    }
    m_toggle_rates.push_back(PE_TOGGLE_RATE{port, rate});
}

namespace {

// Powers of ten from a unit to MHz.
struct FREQUENCY_UNIT
{
    std::string_view m_name;
    int m_exponent_to_mhz;
};

// Names are compared exactly, case included, so "MHz" is known and "mhz" is refused.
constexpr FREQUENCY_UNIT FREQUENCY_UNITS[] = {
    {"Hz", -6},
    {"kHz", -3},
    {"MHz", 0},
    {"GHz", 3},
};

// The length of the unsigned decimal number at the start of `text` (digits,
// an optional fraction, an optional exponent), or 0 when there is none.
std::size_t decimal_number_length(std::string_view text, std::size_t& exponent_at)
{
    std::size_t position = 0;
    // Counts the digits on both sides of the point, so "5." and ".5" are numbers while a lone "."
    // is not.
    std::size_t digits = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        ++position;
        ++digits;
    }
    if (position < text.size() && text[position] == '.') {
        ++position;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            ++position;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    exponent_at = std::string_view::npos;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        // The exponent is accepted only if a digit follows it. In "5e+" the number ends after the
        // 5, and the caller takes "e+" for a unit name and refuses it.
        std::size_t exponent_end = position + 1;
        if (exponent_end < text.size() &&
            (text[exponent_end] == '+' || text[exponent_end] == '-')) {
            ++exponent_end;
        }
        const std::size_t exponent_digits_start = exponent_end;
        while (exponent_end < text.size() && text[exponent_end] >= '0' &&
               text[exponent_end] <= '9') {
            ++exponent_end;
        }
        if (exponent_end > exponent_digits_start) {
            exponent_at = position;
            position = exponent_end;
        }
    }
    return position;
}

// Reads the decimal `digits` times ten to the `exponent` into `number`,
// rounded once. Whether it was a number within the float's range.
bool read_float(std::string_view digits, long long exponent, float& number)
{
    if (exponent == 0) {
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole text must be consumed; a value out of the float's range comes back as an
        // error.
        return error == std::errc() && end == digits.data() + digits.size();
    }
    // The number with its exponent, on the stack when it is of a usual length.
    std::array<char, 64> on_stack;
    std::string long_text;
    char* text = on_stack.data();
    // The extra 24 characters hold the 'e' and any long long, which takes at most 20 with its
    // sign, so to_chars cannot run out of room.
    const std::size_t room = digits.size() + 24;
    if (room > on_stack.size()) {
        long_text.resize(room);
        text = long_text.data();
    }
    std::memcpy(text, digits.data(), digits.size());
    char* end = text + digits.size();
    *end++ = 'e';
    // Digits "2.5" with exponent 3 become "2.5e3", which is then converted in one go.
    end = std::to_chars(end, text + room, exponent).ptr;
    const auto [parsed, error] = std::from_chars(text, end, number);
    return error == std::errc() && parsed == end;
}

// The clock texts read last on a thread, with their frequencies: an element
// reads the same few texts on every port, and a design has millions of ports.
class RECENT_FREQUENCIES
{
public:
    const float* find(const std::string& text) const noexcept
    {
        // An empty text is never a frequency, and is what an unused place holds.
        if (text.empty()) {
            return nullptr;
        }
        for (const KNOWN& known : m_known) {
            if (known.m_text == text) {
                return &known.m_frequency;
            }
        }
        return nullptr;
    }

    void keep(const std::string& text, float frequency)
    {
        // Places are reused in turn, so the 17th text kept replaces the first. The caller keeps a
        // text only after find has missed it, so no text takes two places.
        KNOWN& known = m_known[m_next++ % m_known.size()];
        known.m_text = text;
        known.m_frequency = frequency;
    }

private:
    struct KNOWN
    {
        std::string m_text;
        float m_frequency = 0.0F;
    };

    std::array<KNOWN, 16> m_known;
    std::size_t m_next = 0;
};

thread_local RECENT_FREQUENCIES t_recent_frequencies;

[[noreturn]] void report_unreadable_frequency(const std::string& text, int line)
{
    const std::string message =
        "PE::get_datarate_from_string: \"" + text + "\" is not a clock frequency";
    // The report copies the message into the exception before the unwinding destroys this local
    // string. The line comes from the caller, so that the report points at the check that refused
    // the text.
    MSG_INTERNAL_ERROR::report(message.c_str(), "PE", __FILE__, line);
}

} // namespace

float PE::get_datarate_from_string(const std::string& text)
{
    HOST_PROBE::enter(HOST_CALL::PE_GET_DATARATE_FROM_STRING);
    if (HOST_REQUEST* const request = HOST_PROBE::request()) {
        request->m_text = text;
    }
    // Looked up only after the probe was entered and the text noted, so a cached text counts as a
    // host call and shows in a trace just like a new one.
    if (const float* known = t_recent_frequencies.find(text)) {
        return *known;
    }
    const std::string_view view(text);
    std::size_t exponent_at = std::string_view::npos;
    const std::size_t number_length = decimal_number_length(view, exponent_at);
    if (number_length == 0) {
        report_unreadable_frequency(text, __LINE__);
    }
    std::size_t unit_at = number_length;
    // Only spaces are skipped: "100 MHz" and "100MHz" read alike, while a tab becomes part of the
    // unit name and is refused.
    while (unit_at < view.size() && view[unit_at] == ' ') {
        ++unit_at;
    }
    const std::string_view unit_name = view.substr(unit_at);
    // A number with no unit keeps this zero and is therefore read as MHz.
    int unit_exponent = 0;
    if (unit_name.empty() && unit_at != number_length) {
        // Blanks that lead to no unit.
        report_unreadable_frequency(text, __LINE__);
    }
    if (!unit_name.empty()) {
        const FREQUENCY_UNIT* unit = nullptr;
        for (const FREQUENCY_UNIT& candidate : FREQUENCY_UNITS) {
            if (candidate.m_name == unit_name) {
                unit = &candidate;
            }
        }
        if (unit == nullptr) {
            report_unreadable_frequency(text, __LINE__);
        }
        unit_exponent = unit->m_exponent_to_mhz;
    }
    // The unit only moves the decimal point: folding it into the exponent lets
    // the conversion round once, from the exact decimal value to the float.
    const std::string_view digits =
        view.substr(0, exponent_at != std::string_view::npos ? exponent_at : number_length);
    // For "1.5e2 kHz" the digits are "1.5", the unit gives -3 and the written exponent 2, so the
    // sum is -1 and "1.5e-1" is read as 0.15 MHz.
    long long exponent = unit_exponent;
    if (exponent_at != std::string_view::npos) {
        const std::string_view written =
            view.substr(exponent_at + 1, number_length - exponent_at - 1);
        // front() is valid because exponent_at is set only when at least one exponent digit was
        // found.
        const std::size_t sign = written.front() == '+' || written.front() == '-' ? 1 : 0;
        long long written_exponent = 0;
        for (const char digit : written.substr(sign)) {
            // Beyond any float's range either way; stop growing.
            if (written_exponent < 100000) {
                written_exponent = written_exponent * 10 + (digit - '0');
            }
        }
        exponent += written.front() == '-' ? -written_exponent : written_exponent;
    }
    float frequency = 0.0F;
    // No sign check is needed: the text starts with a digit or a point, so the result cannot be
    // negative.
    if (!read_float(digits, exponent, frequency) || !std::isfinite(frequency)) {
        report_unreadable_frequency(text, __LINE__);
    }
    // Reached only by texts that were read successfully; a refused text is parsed and reported
    // afresh each time.
    t_recent_frequencies.keep(text, frequency);
    return frequency;
}
