#pragma once

#include <memory>

#include "bench/pe_kv_bench_case.h"
#include "bench/pe_kv_floor_vexo_input.h"
#include "host/grx_micro_tnodes_dag.h"
#include "host/grx_micro_tnodes_enum.h"
#include "host/pe.h"
#include "host/pe_vexo_maps.h"

// One block instance of a case's class, set up so that the case's operation
// takes its success path on one sub-block element: the graph, the block's
// top-level element (which holds the block attributes), the sub-block
// element, the caller's maps and power, and what the floor knows in advance.
class PE_KV_BENCH_FIXTURE
{
public:
    explicit PE_KV_BENCH_FIXTURE(const PE_KV_BENCH_CASE& bench_case);
    PE_KV_BENCH_FIXTURE(const PE_KV_BENCH_FIXTURE&) = delete;
    PE_KV_BENCH_FIXTURE& operator=(const PE_KV_BENCH_FIXTURE&) = delete;
    ~PE_KV_BENCH_FIXTURE();

    const PE_KV_BENCH_CASE& bench_case() const noexcept { return m_case; }
    PE& element() noexcept { return *m_element; }
    const PE& element() const noexcept { return *m_element; }

    // One run of the case's operation on the element, as the engine calls it,
    // and one run of its floor. Both work on the maps and power below; a
    // benchmark loop makes the same calls without the dispatch.
    void run_element();
    void run_floor();

    // annotate_power: the sub-block's model group.
    int model_group() const noexcept { return m_model_group; }
    // scale_dynamic_power_at_vid_max: the rail, the power handed in, its
    // scale factor, and the power after the last run.
    GRX_MICRO_TNODES_ENUM rail() const noexcept { return m_rail; }
    double power_in() const noexcept { return m_power_in; }
    double factor() const noexcept { return m_factor; }
    double power() const noexcept { return m_power; }
    // get_vexo_info: the caller's maps and the result of the last run.
    PE_VEXO_INFO_MAP& report_info() noexcept { return m_report_info; }
    PE_VEXO_VALUE_MAP& values() noexcept { return m_values; }
    bool vexo_result() const noexcept { return m_vexo_result; }
    const PE_KV_FLOOR_VEXO_INPUT& vexo_input() const noexcept { return m_vexo_input; }

private:
    std::unique_ptr<PE> make_element(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                     PE_BASE* parent) const;
    void add_port_attr_map(int ports);
    void set_up_scaling();
    void set_up_export();

    PE_KV_BENCH_CASE m_case;
    std::string m_instance_path;
    GRX_MICRO_TNODES_DAG m_graph;
    std::unique_ptr<PE> m_top;
    std::unique_ptr<PE> m_element;

    int m_model_group = 0;
    GRX_MICRO_TNODES_ENUM m_rail{};
    double m_power_in = 0.0;
    double m_factor = 1.0;
    double m_power = 0.0;
    PE_VEXO_INFO_MAP m_report_info;
    PE_VEXO_VALUE_MAP m_values;
    bool m_vexo_result = false;
    PE_KV_FLOOR_VEXO_INPUT m_vexo_input;
};
