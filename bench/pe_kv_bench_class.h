// The element classes that the benchmarks time, one row each: what a case
// needs to know of its class, and its type, for the loops that call the
// class's own members directly.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "bench/pe_kv_bench_case.h"
#include "bench/pe_kv_floor.h"
#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_enum.h"
#include "power/pe_kv/pe_kv_duv.h"
#include "power/pe_kv/pe_kv_voska3.h"
#include "power/pe_kv/pe_kv_zeb.h"

// One block instance of the class set up for its operations: the kinds of
// its top-level and exporting sub-block elements, the sub-block's model
// group, and the instance path and heat source in the shape that
// get_vexo_info reads.
struct PE_KV_BENCH_CLASS_INFO
{
    PE_KV_BENCH_CLASS m_class;
    const char* m_name;
    GRX_MICRO_TNODES_ENUM m_top_level;
    GRX_MICRO_TNODES_ENUM m_sub_block;
    int m_model_group;
    const char* m_instance_path;
    const char* m_heat_source;
    // Constructs an element through the exported constructor.
    std::unique_ptr<PE> (*m_make)(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                  PE_BASE* parent, const std::string& instance_path);
    // The floor of get_vexo_info.
    bool (*m_floor_get_vexo_info)(const PE& element, PE_VEXO_INFO_MAP& report_info,
                                  PE_VEXO_VALUE_MAP& values, const PE_KV_FLOOR_VEXO_INPUT& input);
};

// The classes' types, in the order of PE_KV_BENCH_CLASS and of the table.
using PE_KV_BENCH_CLASS_TYPES = std::tuple<PE_KV_VOSKA3, PE_KV_ZEB, PE_KV_DUV>;

namespace pe_kv_bench_detail {

template <class CLASS>
std::unique_ptr<PE> make_with_path(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                   PE_BASE* parent, const std::string& instance_path)
{
    return std::make_unique<CLASS>(id, type, node, parent, instance_path);
}

// The ZEB constructor takes no path.
inline std::unique_ptr<PE> make_zeb(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                    PE_BASE* parent, const std::string&)
{
    return std::make_unique<PE_KV_ZEB>(id, type, node, parent);
}

inline bool floor_get_vexo_info_zeb(const PE& element, PE_VEXO_INFO_MAP& report_info,
                                    PE_VEXO_VALUE_MAP& values, const PE_KV_FLOOR_VEXO_INPUT&)
{
    return pe_kv_floor_get_vexo_info_zeb(element, report_info, values);
}

} // namespace pe_kv_bench_detail

// Channel pair 3, channel 1 of the VOSKA3 block is channel 07; the DUV path
// ends in its port, 2.
inline constexpr std::array<PE_KV_BENCH_CLASS_INFO, 3> PE_KV_BENCH_CLASSES = {{
    {PE_KV_BENCH_CLASS::VOSKA3, "VOSKA3", GRX_MICRO_TNODES_Z1545A, GRX_MICRO_TNODES_ENUM(8332), 9,
     "top/u_xcvr_subsystem/u_voska3_bank_0/u_channel_pair_3/u_channel_1",
     "hs_voska3_bank_0_channel_07", &pe_kv_bench_detail::make_with_path<PE_KV_VOSKA3>,
     &pe_kv_floor_get_vexo_info_voska3},
    {PE_KV_BENCH_CLASS::ZEB, "ZEB", GRX_MICRO_TNODES_Z1565A, GRX_MICRO_TNODES_ENUM(9522), 9, "",
     "hs_zeb_core_0", &pe_kv_bench_detail::make_zeb, &pe_kv_bench_detail::floor_get_vexo_info_zeb},
    {PE_KV_BENCH_CLASS::DUV, "DUV", GRX_MICRO_TNODES_Z8889A, GRX_MICRO_TNODES_ENUM(15862), 14,
     "top/u_duv_subsystem/u_duv_port_2", "hs_duv_port_2",
     &pe_kv_bench_detail::make_with_path<PE_KV_DUV>, &pe_kv_floor_get_vexo_info_duv},
}};

inline const PE_KV_BENCH_CLASS_INFO& pe_kv_bench_class_info(PE_KV_BENCH_CLASS element_class)
{
    return PE_KV_BENCH_CLASSES[static_cast<std::size_t>(element_class)];
}

// A class as a type and as its row, known when the code is compiled.
template <class CLASS, std::size_t INDEX>
struct PE_KV_BENCH_CLASS_ROW
{
    using TYPE = CLASS;
    static constexpr const PE_KV_BENCH_CLASS_INFO& info() { return PE_KV_BENCH_CLASSES[INDEX]; }
};

namespace pe_kv_bench_detail {

template <class VISIT, std::size_t... INDEX>
void with_class(std::size_t index, VISIT& visit, std::index_sequence<INDEX...>)
{
    ((index == INDEX
          ? visit(PE_KV_BENCH_CLASS_ROW<std::tuple_element_t<INDEX, PE_KV_BENCH_CLASS_TYPES>,
                                        INDEX>())
          : void()),
     ...);
}

} // namespace pe_kv_bench_detail

// Calls visit(PE_KV_BENCH_CLASS_ROW<CLASS, INDEX>()) for the class: a loop
// that it writes calls the class's members and its row's functions directly,
// as the engine does.
template <class VISIT>
void pe_kv_bench_with_class(PE_KV_BENCH_CLASS element_class, VISIT&& visit)
{
    pe_kv_bench_detail::with_class(
        static_cast<std::size_t>(element_class), visit,
        std::make_index_sequence<std::tuple_size_v<PE_KV_BENCH_CLASS_TYPES>>());
}
