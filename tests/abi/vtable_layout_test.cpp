// The element interface as the compiled classes see it. The engine calls the
// elements through its own copy of the base declarations, so every virtual
// operation must sit in the slot that the engine expects, and each element
// class must replace exactly the four operations that it implements.
//
// Under the Itanium C++ ABI a pointer to a virtual member function holds 1 plus
// the byte offset of its entry from the vtable's address point; the virtual
// destructor takes the first two entries (complete and deleting), so slot s,
// for s >= 1, is entry s + 1.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include "host/pe.h"
#include "power/pe_kv/pe_kv_duv.h"
#include "power/pe_kv/pe_kv_voska3.h"
#include "power/pe_kv/pe_kv_zeb.h"
#include "tests/abi/element_interface.h"

namespace {

using pe_kv_test::OVERRIDDEN_SLOTS;
using pe_kv_test::SLOT_COUNT;
using pe_kv_test::vtable_entry;
using pe_kv_test::VTABLE_ENTRY_COUNT;

// One virtual operation as a class names it: the slot it should have, what
// the member pointer encodes, and the class that declares the operation.
struct INTERFACE_SLOT
{
    int m_index;
    const char* m_name;
    std::uintptr_t m_ptr;
    std::ptrdiff_t m_adj;
    std::type_index m_owner;
};

// The memory of a pointer to member function, as the Itanium ABI lays it out.
struct MEMBER_POINTER_BITS
{
    std::uintptr_t m_ptr;
    std::ptrdiff_t m_adj;
};

template <class SIGNATURE, class OWNER>
INTERFACE_SLOT slot(int index, const char* name, SIGNATURE OWNER::*member)
{
    static_assert(sizeof(member) == sizeof(MEMBER_POINTER_BITS));
    MEMBER_POINTER_BITS bits{};
    std::memcpy(&bits, &member, sizeof(bits));
    return INTERFACE_SLOT{index, name, bits.m_ptr, bits.m_adj, std::type_index(typeid(OWNER))};
}

// Names every virtual operation but the destructor through CLASS, so that
// name lookup finds the declaration that CLASS itself sees: its own override,
// or the inherited one. Deriving gives access to the protected slots.
template <class CLASS>
struct INTERFACE_OF : CLASS
{
    static std::vector<INTERFACE_SLOT> slots()
    {
        using SELF = INTERFACE_OF;
        using RAIL = GRX_MICRO_TNODES_ENUM;
        using GLOBAL = PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>;
        using LOCAL = PE_SHARED_STRING<PE_LOCAL_HEAT_SOURCE_TYPE>;
        using RAIL_POWER = KMB_HASH_LITE<RAIL, double>;
        using RAIL_COUNTS = KMB_HASH_LITE<RAIL, int>;
        return {
            slot<bool() const>(1, "used_power_element", &SELF::used_power_element),
            slot<void()>(2, "annotate_power", &SELF::annotate_power),
            slot<double() const>(3, "calculate_total_power()", &SELF::calculate_total_power),
            slot<double(RAIL) const>(4, "calculate_total_power(rail)",
                                     &SELF::calculate_total_power),
            slot<double() const>(5, "get_dynamic_power()", &SELF::get_dynamic_power),
            slot<double(RAIL) const>(6, "get_dynamic_power(rail)", &SELF::get_dynamic_power),
            slot<double(RAIL, double) const>(7, "get_dynamic_power(rail, scale)",
                                             &SELF::get_dynamic_power),
            slot<bool() const>(8, "is_sparse_pe", &SELF::is_sparse_pe),
            slot<bool(PE_VEXO_INFO_MAP&, PE_VEXO_VALUE_MAP&) const>(9, "get_vexo_info",
                                                                    &SELF::get_vexo_info),
            slot<void(const GLOBAL&)>(10, "set_global_heat_source", &SELF::set_global_heat_source),
            slot<void(const LOCAL&)>(11, "set_local_heat_source", &SELF::set_local_heat_source),
            slot<GLOBAL() const>(12, "get_global_heat_source", &SELF::get_global_heat_source),
            slot<LOCAL() const>(13, "get_local_heat_source", &SELF::get_local_heat_source),
            slot<void(double)>(14, "set_temperature", &SELF::set_temperature),
            slot<double() const>(15, "get_total_leakage_power", &SELF::get_total_leakage_power),
            slot<void(std::vector<std::string>&) const>(16, "get_leakage_power_functions",
                                                        &SELF::get_leakage_power_functions),
            slot<void(double&, double&) const>(17, "get_mos_sigma_factors",
                                               &SELF::get_mos_sigma_factors),
            slot<std::string() const>(18, "get_type_for_vexo", &SELF::get_type_for_vexo),
            slot<void(std::ostream&) const>(19, "print_power_element", &SELF::print_power_element),
            slot<void(std::ostream&) const>(20, "dump_power_element_details",
                                            &SELF::dump_power_element_details),
            slot<bool(PE_VEXO_INFO_MAP&) const>(21, "get_vexo_attribute_info",
                                                &SELF::get_vexo_attribute_info),
            slot<void(bool)>(22, "set_vid_bin", &SELF::set_vid_bin),
            slot<bool() const>(23, "is_vid_bin", &SELF::is_vid_bin),
            slot<bool(RAIL) const>(24, "has_power_supply", &SELF::has_power_supply),
            slot<int(RAIL) const>(25, "get_pdl_re_count_by_type", &SELF::get_pdl_re_count_by_type),
            slot<void(RAIL_POWER&) const>(26, "accumulate_routing_power(map)",
                                          &SELF::accumulate_routing_power),
            slot<void(RAIL, double&) const>(27, "accumulate_routing_power(rail, power)",
                                            &SELF::accumulate_routing_power),
            slot<void(RAIL_COUNTS&) const>(28, "accumulate_routing_element_counts",
                                           &SELF::accumulate_routing_element_counts),
            slot<void(std::vector<RAIL>&) const>(29, "accumulate_pdl_routing_element_types",
                                                 &SELF::accumulate_pdl_routing_element_types),
            slot<int() const>(30, "get_total_pdl_re_count", &SELF::get_total_pdl_re_count),
            slot<bool() const>(31, "should_set_fanout", &SELF::should_set_fanout),
            slot<void(int)>(32, "set_fanout", &SELF::set_fanout),
            slot<double() const>(33, "get_static_power()", &SELF::get_static_power),
            slot<double(RAIL) const>(34, "get_static_power(rail)", &SELF::get_static_power),
            slot<void(RAIL)>(35, "set_routing_rail", &SELF::set_routing_rail),
            slot<void(int)>(36, "set_vid_min_voltage", &SELF::set_vid_min_voltage),
            slot<void(int)>(37, "set_vid_max_voltage", &SELF::set_vid_max_voltage),
            slot<void(int)>(38, "set_default_routing_voltage", &SELF::set_default_routing_voltage),
            slot<void(RAIL, double&) const>(39, "scale_routing_power", &SELF::scale_routing_power),
            slot<void(RAIL, double&) const>(40, "scale_static_power", &SELF::scale_static_power),
            slot<void(RAIL, double&) const>(41, "scale_dynamic_power", &SELF::scale_dynamic_power),
            slot<void(RAIL, double&) const>(42, "scale_dynamic_power_at_vid_max",
                                            &SELF::scale_dynamic_power_at_vid_max),
            slot<void(RAIL, double&) const>(43, "scale_routing_power_at_vid_max",
                                            &SELF::scale_routing_power_at_vid_max),
            slot<void(bool)>(44, "annotate_power_ippwrmod", &SELF::annotate_power_ippwrmod),
        };
    }
};

// The byte offset of slot `index` from the vtable's address point.
std::uintptr_t slot_offset(int index)
{
    return static_cast<std::uintptr_t>(vtable_entry(index)) * sizeof(void*);
}

// A top-level element of each class, without a graph or parent: enough to
// reach its vtable.
struct ELEMENTS
{
    PE m_pe{0, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr};
    PE_KV_VOSKA3 m_voska3{0, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr, ""};
    PE_KV_ZEB m_zeb{0, GRX_MICRO_TNODES_Z1565A, GRX_DAG_NODE(), nullptr};
    PE_KV_DUV m_duv{0, GRX_MICRO_TNODES_Z8889A, GRX_DAG_NODE(), nullptr, ""};
};

void* const* vtable_of(const PE_BASE& element)
{
    void* const* vtable = nullptr;
    std::memcpy(&vtable, static_cast<const void*>(&element), sizeof(vtable));
    return vtable;
}

template <class ELEMENT>
void expect_element_interface(const char* class_name)
{
    SCOPED_TRACE(class_name);
    static_assert(std::is_base_of_v<PE, ELEMENT> && std::is_polymorphic_v<ELEMENT>);
    static_assert(std::has_virtual_destructor_v<ELEMENT>);
    static_assert(std::is_copy_constructible_v<ELEMENT>);
    static_assert(!std::is_default_constructible_v<ELEMENT>);
    static_assert(!std::is_copy_assignable_v<ELEMENT>);

    const std::vector<INTERFACE_SLOT> base = INTERFACE_OF<PE>::slots();
    const std::vector<INTERFACE_SLOT> element = INTERFACE_OF<ELEMENT>::slots();
    ASSERT_EQ(element.size(), base.size());
    for (std::size_t i = 0; i < element.size(); ++i) {
        const INTERFACE_SLOT& slot = element[i];
        SCOPED_TRACE(std::string("slot ") + std::to_string(slot.m_index) + " " + slot.m_name);
        EXPECT_EQ(slot.m_ptr, 1 + slot_offset(slot.m_index)) << "the slot has moved";
        EXPECT_EQ(slot.m_adj, 0);
        if (OVERRIDDEN_SLOTS.count(slot.m_index) != 0) {
            EXPECT_EQ(slot.m_owner, std::type_index(typeid(ELEMENT)))
                << "the class must override this operation";
        } else {
            EXPECT_EQ(slot.m_owner, base[i].m_owner)
                << "the class must inherit this operation unchanged";
        }
    }
}

} // namespace

TEST(VtableLayout, TheBaseDeclaresEverySlotInTheEnginesOrder)
{
    const std::vector<INTERFACE_SLOT> slots = INTERFACE_OF<PE>::slots();
    ASSERT_EQ(slots.size(), SLOT_COUNT - 1U);
    const std::set<int> pe_slots{39, 40, 41, 42, 43, 44};
    for (const INTERFACE_SLOT& slot : slots) {
        SCOPED_TRACE(std::string("slot ") + std::to_string(slot.m_index) + " " + slot.m_name);
        EXPECT_EQ(slot.m_ptr, 1 + slot_offset(slot.m_index));
        EXPECT_EQ(slot.m_adj, 0);
        const bool in_pe = pe_slots.count(slot.m_index) != 0 || slot.m_index == 9;
        EXPECT_EQ(slot.m_owner, in_pe ? std::type_index(typeid(PE)) : typeid(PE_BASE));
    }
}

TEST(VtableLayout, EachElementClassOverridesExactlyTheFourOperations)
{
    expect_element_interface<PE_KV_VOSKA3>("PE_KV_VOSKA3");
    expect_element_interface<PE_KV_ZEB>("PE_KV_ZEB");
    expect_element_interface<PE_KV_DUV>("PE_KV_DUV");
}

TEST(VtableLayout, TheCompiledVtablesDifferFromTheBaseOnlyInTheOverriddenEntries)
{
    const ELEMENTS elements;
    void* const* const pe_vtable = vtable_of(elements.m_pe);
    const struct
    {
        const char* m_name;
        const PE_BASE& m_element;
    } classes[] = {
        {"PE_KV_VOSKA3", elements.m_voska3},
        {"PE_KV_ZEB", elements.m_zeb},
        {"PE_KV_DUV", elements.m_duv},
    };
    for (const auto& element_class : classes) {
        SCOPED_TRACE(element_class.m_name);
        void* const* const vtable = vtable_of(element_class.m_element);
        // Entries, not slots: the destructor has two.
        std::set<int> replaced;
        for (int entry = 0; entry < VTABLE_ENTRY_COUNT; ++entry) {
            if (vtable[entry] != pe_vtable[entry]) {
                replaced.insert(entry);
            }
        }
        EXPECT_EQ(replaced,
                  (std::set<int>{0, 1, vtable_entry(2), vtable_entry(9), vtable_entry(42)}));
    }
}
