/*
 * Lists the cases to time and turns each into text for benchmark and test names. The class part of
 * a name comes from the class table and the operation part from a switch, so a class added to the
 * table joins the list by itself, while an operation needs a loop and a switch label here.
 */
#include "bench/pe_kv_bench_case.h"

#include "bench/pe_kv_bench_class.h"

#include <ostream>

namespace {

// The number of port nodes the fixture builds, and so the passes of the floor's loop in one run.
constexpr int TOGGLE_RATE_PORTS[] = {1, 8, 64, 512};

} // namespace

std::string PE_KV_BENCH_CASE::name() const
{
    std::string text = pe_kv_bench_class_name(m_class);
    text += '/';
    text += pe_kv_bench_operation_name(m_operation);
    // Without the port count, the four cases of one class would share a name.
    if (m_operation == PE_KV_BENCH_OPERATION::ANNOTATE_TOGGLE_RATE) {
        text += '/';
        text += std::to_string(m_ports);
    }
    return text;
}

std::string PE_KV_BENCH_CASE::identifier() const
{
    std::string text = name();
    // "VOSKA3/annotate_toggle_rate/64" becomes "VOSKA3_annotate_toggle_rate_64".
    for (char& character : text) {
        if (character == '/') {
            character = '_';
        }
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const PE_KV_BENCH_CASE& bench_case)
{
    return out << bench_case.name();
}

const char* pe_kv_bench_class_name(PE_KV_BENCH_CLASS element_class)
{
    return pe_kv_bench_class_info(element_class).m_name;
}

const char* pe_kv_bench_operation_name(PE_KV_BENCH_OPERATION operation)
{
    switch (operation) {
    case PE_KV_BENCH_OPERATION::ANNOTATE_POWER:
        return "annotate_power";
    case PE_KV_BENCH_OPERATION::ANNOTATE_TOGGLE_RATE:
        return "annotate_toggle_rate";
    case PE_KV_BENCH_OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX:
        return "scale_dynamic_power_at_vid_max";
    case PE_KV_BENCH_OPERATION::GET_VEXO_INFO:
        return "get_vexo_info";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

std::vector<PE_KV_BENCH_CASE> pe_kv_bench_cases()
{
    std::vector<PE_KV_BENCH_CASE> cases;
    for (const PE_KV_BENCH_CLASS_INFO& info : PE_KV_BENCH_CLASSES) {
        // m_ports is left at its default of 0.
        cases.push_back({info.m_class, PE_KV_BENCH_OPERATION::ANNOTATE_POWER});
    }
    for (const PE_KV_BENCH_CLASS_INFO& info : PE_KV_BENCH_CLASSES) {
        // Three classes by four port counts give 12 of the 21 cases.
        for (const int ports : TOGGLE_RATE_PORTS) {
            cases.push_back({info.m_class, PE_KV_BENCH_OPERATION::ANNOTATE_TOGGLE_RATE, ports});
        }
    }
    for (const PE_KV_BENCH_CLASS_INFO& info : PE_KV_BENCH_CLASSES) {
        cases.push_back({info.m_class, PE_KV_BENCH_OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX});
    }
    for (const PE_KV_BENCH_CLASS_INFO& info : PE_KV_BENCH_CLASSES) {
        cases.push_back({info.m_class, PE_KV_BENCH_OPERATION::GET_VEXO_INFO});
    }
    return cases;
}
