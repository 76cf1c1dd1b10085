// A program of another project, built against the installed package: it
// builds one ZEB block and classifies and scales through the plug-in.
#include <cstdio>

#include "host/grx_micro_tnodes_dag.h"
#include "host/mem_initializer.h"
#include "power/pe_kv/pe_kv_zeb.h"

// The host's code and its users must agree on Boost's assertion handler: the
// package's compile definitions bring it, whichever way a project builds.
#ifndef BOOST_ENABLE_ASSERT_HANDLER
#error "the package did not give its compile definitions"
#endif

int main()
{
    if (MEM_INITIALIZER::registrations("PE_KV") != 1) {
        std::puts("the plug-in is not registered");
        return 1;
    }
    GRX_MICRO_TNODES_DAG graph;
    const GRX_DAG_NODE top_node = graph.add_node(GRX_MICRO_TNODES_Z1565A);
    PE_KV_ZEB top(0, GRX_MICRO_TNODES_Z1565A, top_node, nullptr);
    PE_KV_ZEB sub(1, GRX_MICRO_TNODES_ENUM(9522), graph.add_child(top_node, 9522), &top);
    top.annotate_power();
    sub.annotate_power();
    sub.set_vid_bin(true);
    sub.set_vid_max_voltage(900);
    sub.set_power_supply_voltage(GRX_MICRO_TNODES_ENUM(8263), 800);
    double power = 10.0;
    sub.scale_dynamic_power_at_vid_max(GRX_MICRO_TNODES_ENUM(8263), power);
    if (top.get_category() != 7 || sub.get_model_group() != 9 || power != 12.65625) {
        std::puts("unexpected results");
        return 1;
    }
    std::puts("ok");
    return 0;
}
