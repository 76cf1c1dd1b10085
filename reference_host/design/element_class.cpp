#include "reference_host/design/element_class.h"

#include <algorithm>

#include <fmt/format.h>

#include "power/pe_kv/pe_kv_duv.h"
#include "power/pe_kv/pe_kv_voska3.h"
#include "power/pe_kv/pe_kv_zeb.h"

namespace pe_kv_host {

namespace {

// The second top-level kind of a class that models one.
constexpr std::int32_t NO_KIND = 0;

template <class CLASS>
void annotate_toggle_rate(PE& element)
{
    static_cast<CLASS&>(element).annotate_toggle_rate();
}

const std::array<ELEMENT_CLASS_INFO, ELEMENT_CLASS_COUNT> CLASSES = {{
    {ELEMENT_CLASS::VOSKA3,
     "PE_KV_VOSKA3",
     {GRX_MICRO_TNODES_Z1545A, NO_KIND},
     8332,
     [](int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent,
        const std::string& instance_path) -> std::unique_ptr<PE> {
         return std::make_unique<PE_KV_VOSKA3>(id, type, node, parent, instance_path);
     },
     &annotate_toggle_rate<PE_KV_VOSKA3>},
    // The ZEB constructor takes no path.
    {ELEMENT_CLASS::ZEB,
     "PE_KV_ZEB",
     {GRX_MICRO_TNODES_Z1565A, NO_KIND},
     9522,
     [](int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent, const std::string&)
         -> std::unique_ptr<PE> { return std::make_unique<PE_KV_ZEB>(id, type, node, parent); },
     &annotate_toggle_rate<PE_KV_ZEB>},
    {ELEMENT_CLASS::DUV,
     "PE_KV_DUV",
     {GRX_MICRO_TNODES_Z8889A, GRX_MICRO_TNODES_Z8889B},
     15862,
     [](int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent,
        const std::string& instance_path) -> std::unique_ptr<PE> {
         return std::make_unique<PE_KV_DUV>(id, type, node, parent, instance_path);
     },
     &annotate_toggle_rate<PE_KV_DUV>},
}};

} // namespace

const std::array<ELEMENT_CLASS_INFO, ELEMENT_CLASS_COUNT>& element_classes() noexcept
{
    return CLASSES;
}

const ELEMENT_CLASS_INFO& element_class_info(ELEMENT_CLASS element_class) noexcept
{
    return CLASSES[static_cast<std::size_t>(element_class)];
}

std::optional<ELEMENT_CLASS> element_class_from_name(std::string_view name) noexcept
{
    for (const ELEMENT_CLASS_INFO& info : CLASSES) {
        if (name == info.m_name) {
            return info.m_class;
        }
    }
    return std::nullopt;
}

std::optional<ELEMENT_CLASS> element_class_for_top_level_kind(std::int32_t top_level_kind) noexcept
{
    for (const ELEMENT_CLASS_INFO& info : CLASSES) {
        if (top_level_kind != NO_KIND &&
            std::find(info.m_top_level_kinds.begin(), info.m_top_level_kinds.end(),
                      top_level_kind) != info.m_top_level_kinds.end()) {
            return info.m_class;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> element_class_names()
{
    std::vector<std::string_view> names;
    for (const ELEMENT_CLASS_INFO& info : CLASSES) {
        names.emplace_back(info.m_name);
    }
    return names;
}

} // namespace pe_kv_host
