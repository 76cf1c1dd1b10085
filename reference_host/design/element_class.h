// The element classes of the plug-in as a design names them: one table says
// what each is called, which blocks it models and which of its sub-blocks
// carries report entries. How each is constructed and driven is the flow's
// (flow/element_driver.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pe_kv_host {

enum class ELEMENT_CLASS
{
    VOSKA3,
    ZEB,
    DUV,
};
constexpr std::size_t ELEMENT_CLASS_COUNT = 3;

struct ELEMENT_CLASS_INFO
{
    ELEMENT_CLASS m_class;
    // "PE_KV_VOSKA3", as designs and reports name it.
    const char* m_name;
    // The kinds of top-level node whose blocks the class models, when a
    // block names no class.
    std::array<std::int32_t, 2> m_top_level_kinds;
    // The one sub-block kind whose elements carry report entries: the
    // elements whose get_vexo_info the engine calls by default.
    std::int32_t m_report_kind;
};

// Every class, in the order of ELEMENT_CLASS.
const std::array<ELEMENT_CLASS_INFO, ELEMENT_CLASS_COUNT>& element_classes() noexcept;
const ELEMENT_CLASS_INFO& element_class_info(ELEMENT_CLASS element_class) noexcept;

// "PE_KV_VOSKA3", "PE_KV_ZEB", "PE_KV_DUV".
inline const char* element_class_name(ELEMENT_CLASS element_class) noexcept
{
    return element_class_info(element_class).m_name;
}
std::optional<ELEMENT_CLASS> element_class_from_name(std::string_view name) noexcept;
// The class that models a block of `top_level_kind`, if any does.
std::optional<ELEMENT_CLASS> element_class_for_top_level_kind(std::int32_t top_level_kind) noexcept;
// The names of every class, in the order that a message lists them.
std::vector<std::string_view> element_class_names();

} // namespace pe_kv_host
