#include "reference_host/design/element_class.h"

#include "power/pe_kv/pe_kv_duv.h"
#include "power/pe_kv/pe_kv_voska3.h"
#include "power/pe_kv/pe_kv_zeb.h"

namespace pe_kv_host {

const char* element_class_name(ELEMENT_CLASS element_class) noexcept
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        return "PE_KV_VOSKA3";
    case ELEMENT_CLASS::ZEB:
        return "PE_KV_ZEB";
    case ELEMENT_CLASS::DUV:
        return "PE_KV_DUV";
    }
    return "?";
}

std::optional<ELEMENT_CLASS> element_class_from_name(std::string_view name) noexcept
{
    for (const ELEMENT_CLASS element_class :
         {ELEMENT_CLASS::VOSKA3, ELEMENT_CLASS::ZEB, ELEMENT_CLASS::DUV}) {
        if (name == element_class_name(element_class)) {
            return element_class;
        }
    }
    return std::nullopt;
}

std::optional<ELEMENT_CLASS> element_class_for_top_level_kind(std::int32_t top_level_kind) noexcept
{
    switch (top_level_kind) {
    case GRX_MICRO_TNODES_Z1545A:
        return ELEMENT_CLASS::VOSKA3;
    case GRX_MICRO_TNODES_Z1565A:
        return ELEMENT_CLASS::ZEB;
    case GRX_MICRO_TNODES_Z8889A:
    case GRX_MICRO_TNODES_Z8889B:
        return ELEMENT_CLASS::DUV;
    default:
        return std::nullopt;
    }
}

std::int32_t report_entries_kind(ELEMENT_CLASS element_class) noexcept
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        return 8332;
    case ELEMENT_CLASS::ZEB:
        return 9522;
    case ELEMENT_CLASS::DUV:
        return 15862;
    }
    return 0;
}

std::unique_ptr<PE> construct_element(ELEMENT_CLASS element_class, int id,
                                      GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                      PE_BASE* parent, const std::string& instance_path)
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        return std::make_unique<PE_KV_VOSKA3>(id, type, node, parent, instance_path);
    case ELEMENT_CLASS::ZEB:
        return std::make_unique<PE_KV_ZEB>(id, type, node, parent);
    case ELEMENT_CLASS::DUV:
        return std::make_unique<PE_KV_DUV>(id, type, node, parent, instance_path);
    }
    return nullptr;
}

void annotate_toggle_rate(ELEMENT_CLASS element_class, PE& element)
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        static_cast<PE_KV_VOSKA3&>(element).annotate_toggle_rate();
        return;
    case ELEMENT_CLASS::ZEB:
        static_cast<PE_KV_ZEB&>(element).annotate_toggle_rate();
        return;
    case ELEMENT_CLASS::DUV:
        static_cast<PE_KV_DUV&>(element).annotate_toggle_rate();
        return;
    }
}

} // namespace pe_kv_host
