// The floors of the benchmarks: for each operation, the host calls that the
// element makes on its success path, in the same order and with the same
// arguments, and the same effects on the element and the caller's maps, with
// every value that the element would work out known in advance. A floor
// dispatches on nothing, checks nothing and parses nothing, so the element's
// time over its floor's is what the element's own logic costs.
#pragma once

#include "bench/pe_kv_floor_vexo_input.h"
#include "host/grx_micro_tnodes_enum.h"
#include "host/pe.h"
#include "host/pe_vexo_maps.h"

// annotate_power of a sub-block element.
void pe_kv_floor_annotate_power(PE& element, int model_group);

// annotate_toggle_rate of a sub-block element with a port attribute map.
void pe_kv_floor_annotate_toggle_rate(PE& element);

// scale_dynamic_power_at_vid_max of a VID-binned element and a scaled rail
// whose scale factor is `factor`.
void pe_kv_floor_scale_dynamic_power_at_vid_max(const PE& element, GRX_MICRO_TNODES_ENUM rail,
                                                double factor, double& power);

// get_vexo_info of a used, exporting element of each class.
bool pe_kv_floor_get_vexo_info_voska3(const PE& element, PE_VEXO_INFO_MAP& report_info,
                                      PE_VEXO_VALUE_MAP& values,
                                      const PE_KV_FLOOR_VEXO_INPUT& input);
bool pe_kv_floor_get_vexo_info_zeb(const PE& element, PE_VEXO_INFO_MAP& report_info,
                                   PE_VEXO_VALUE_MAP& values);
bool pe_kv_floor_get_vexo_info_duv(const PE& element, PE_VEXO_INFO_MAP& report_info,
                                   PE_VEXO_VALUE_MAP& values, const PE_KV_FLOOR_VEXO_INPUT& input);
