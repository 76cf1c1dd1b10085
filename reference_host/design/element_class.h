// The element classes of the plug-in as the reference host names and
// constructs them: through their exported constructors only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_enum.h"

class PE;
class PE_BASE;

namespace pe_kv_host {

enum class ELEMENT_CLASS
{
    VOSKA3,
    ZEB,
    DUV,
};

// "PE_KV_VOSKA3", "PE_KV_ZEB", "PE_KV_DUV".
const char* element_class_name(ELEMENT_CLASS element_class) noexcept;
std::optional<ELEMENT_CLASS> element_class_from_name(std::string_view name) noexcept;
// The class that models a block of `top_level_kind`, if any does.
std::optional<ELEMENT_CLASS> element_class_for_top_level_kind(std::int32_t top_level_kind) noexcept;

// The one sub-block kind of `element_class` whose elements carry report
// entries: the elements whose get_vexo_info the engine calls by default.
std::int32_t report_entries_kind(ELEMENT_CLASS element_class) noexcept;

// Constructs an element of `element_class`; the ZEB constructor takes no path.
std::unique_ptr<PE> construct_element(ELEMENT_CLASS element_class, int id,
                                      GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                      PE_BASE* parent, const std::string& instance_path);

// annotate_toggle_rate is not virtual: the engine calls it on the class.
void annotate_toggle_rate(ELEMENT_CLASS element_class, PE& element);

} // namespace pe_kv_host
