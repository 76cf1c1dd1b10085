// One benchmarked operation of one element class: what scripts/bench times
// against its floor, and what the tests hold the floor and the element to.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

enum class PE_KV_BENCH_CLASS
{
    VOSKA3,
    ZEB,
    DUV,
};

enum class PE_KV_BENCH_OPERATION
{
    ANNOTATE_POWER,
    ANNOTATE_TOGGLE_RATE,
    SCALE_DYNAMIC_POWER_AT_VID_MAX,
    GET_VEXO_INFO,
};

struct PE_KV_BENCH_CASE
{
    PE_KV_BENCH_CLASS m_class;
    PE_KV_BENCH_OPERATION m_operation;
    // The ports of the port attribute map; 0 for the other operations.
    int m_ports = 0;

    // "<class>/<operation>" with "/<ports>" for annotate_toggle_rate, for
    // instance "VOSKA3/annotate_toggle_rate/64".
    std::string name() const;
    // name() with '_' for '/', fit for the name of a test.
    std::string identifier() const;
};

// Writes name(), for test output.
std::ostream& operator<<(std::ostream& out, const PE_KV_BENCH_CASE& bench_case);

const char* pe_kv_bench_class_name(PE_KV_BENCH_CLASS element_class);
const char* pe_kv_bench_operation_name(PE_KV_BENCH_OPERATION operation);

// Every benchmarked case, grouped by operation: each success path with host
// calls of each class, annotate_toggle_rate with 1, 8, 64 and 512 ports.
std::vector<PE_KV_BENCH_CASE> pe_kv_bench_cases();
