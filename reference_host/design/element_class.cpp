#include "reference_host/design/element_class.h"

#include <algorithm>

#include <fmt/format.h>

namespace pe_kv_host {

namespace {

// The second top-level kind of a class that models one.
constexpr std::int32_t NO_KIND = 0;

// The kinds are the engine's numbers, as a design file writes them; the
// class table's test holds them against the host's names of the kinds.
const std::array<ELEMENT_CLASS_INFO, ELEMENT_CLASS_COUNT> CLASSES = {{
    {ELEMENT_CLASS::VOSKA3, "PE_KV_VOSKA3", {8292, NO_KIND}, 8332},
    {ELEMENT_CLASS::ZEB, "PE_KV_ZEB", {8809, NO_KIND}, 9522},
    {ELEMENT_CLASS::DUV, "PE_KV_DUV", {15723, 24622}, 15862},
}};

} // namespace

const std::array<ELEMENT_CLASS_INFO, ELEMENT_CLASS_COUNT>& element_classes() noexcept
{
    return CLASSES;
}

const ELEMENT_CLASS_INFO& element_class_info(ELEMENT_CLASS element_class) noexcept
{
    // Found by its class, wherever its row stands.
    for (const ELEMENT_CLASS_INFO& info : CLASSES) {
        if (info.m_class == element_class) {
            return info;
        }
    }
    return CLASSES.front();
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
