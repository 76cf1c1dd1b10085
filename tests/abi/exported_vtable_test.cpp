// The vtables as the built plug-in exports them. This program links the host
// only and loads libpe_kv.so as the engine does, then reads each class's
// vtable and type information through its dynamic symbols: the entries that
// the class overrides must be the class's exported members, every other entry
// must be the base's own, and nothing may follow the last slot.
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "host/pe.h"
#include "tests/abi/element_interface.h"

namespace {

using pe_kv_test::OVERRIDDEN_SLOTS;
using pe_kv_test::vtable_entry;
using pe_kv_test::VTABLE_ENTRY_COUNT;

struct DL_CLOSE
{
    void operator()(void* handle) const { dlclose(handle); }
};

using LIBRARY = std::unique_ptr<void, DL_CLOSE>;

// An exported object: its address and its size in the symbol table.
struct SYMBOL
{
    void* m_address = nullptr;
    std::size_t m_size = 0;
};

SYMBOL find_symbol(void* library, const std::string& name)
{
    SYMBOL symbol;
    symbol.m_address = dlsym(library, name.c_str());
    if (symbol.m_address != nullptr) {
        Dl_info info{};
        void* entry = nullptr;
        if (dladdr1(symbol.m_address, &info, &entry, RTLD_DL_SYMENT) != 0 && entry != nullptr) {
            symbol.m_size = static_cast<const ElfW(Sym)*>(entry)->st_size;
        }
    }
    return symbol;
}

// A vtable object under the Itanium ABI: the offset to the top of the object,
// the type information, then the entries from the address point on.
struct VTABLE
{
    explicit VTABLE(const SYMBOL& symbol) : m_words(static_cast<void* const*>(symbol.m_address)) {}

    std::intptr_t offset_to_top() const { return reinterpret_cast<std::intptr_t>(m_words[0]); }
    const void* type_info() const { return m_words[1]; }
    void* entry(int index) const { return m_words[2 + index]; }

    void* const* m_words;
};

constexpr std::size_t VTABLE_SIZE = (2 + VTABLE_ENTRY_COUNT) * sizeof(void*);

// AddressSanitizer as clang builds it pads every global, vtables included,
// with a redzone that the symbol's size counts.
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PE_KV_TEST_PADDED_GLOBALS
#endif
#endif

// Whether a vtable symbol of `size` bytes holds exactly the interface's
// entries, and nothing after them.
bool has_vtable_size(std::size_t size)
{
#ifdef PE_KV_TEST_PADDED_GLOBALS
    return size >= VTABLE_SIZE;
#else
    return size == VTABLE_SIZE;
#endif
}

// Mangled names of the overridden members of a class, from its length-prefixed
// name: the complete and deleting destructors, then one name per slot.
std::string overrider_symbol(const std::string& class_name, int entry)
{
    const std::string nested = std::to_string(class_name.size()) + class_name;
    switch (entry) {
    case 0:
        return "_ZN" + nested + "D1Ev";
    case 1:
        return "_ZN" + nested + "D0Ev";
    case vtable_entry(2):
        return "_ZN" + nested + "14annotate_powerEv";
    case vtable_entry(9):
        return "_ZNK" + nested +
               "13get_vexo_infoERSt3mapINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES6_"
               "St4lessIS6_ESaISt4pairIKS6_S6_EEER13KMB_HASH_LITEIS6_fSt4hashIS6_EE";
    case vtable_entry(42):
        return "_ZNK" + nested + "30scale_dynamic_power_at_vid_maxE21GRX_MICRO_TNODES_ENUMRd";
    default:
        return "";
    }
}

bool is_overridden_entry(int entry)
{
    for (const int slot : OVERRIDDEN_SLOTS) {
        if (entry == vtable_entry(slot) || (slot == 0 && entry == 1)) {
            return true;
        }
    }
    return false;
}

class ExportedVtableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_library.reset(dlopen(PE_KV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(m_library) << dlerror();
        // The host is linked into this program: its symbols are global.
        m_pe_vtable = find_symbol(RTLD_DEFAULT, "_ZTV2PE");
        ASSERT_NE(m_pe_vtable.m_address, nullptr);
        ASSERT_PRED1(has_vtable_size, m_pe_vtable.m_size) << "the host's PE has another slot count";
    }

    LIBRARY m_library;
    SYMBOL m_pe_vtable;
};

} // namespace

TEST_F(ExportedVtableTest, OverriddenEntriesAreTheClassesExportedMembers)
{
    const VTABLE pe_vtable(m_pe_vtable);
    for (const std::string class_name : {"PE_KV_VOSKA3", "PE_KV_ZEB", "PE_KV_DUV"}) {
        SCOPED_TRACE(class_name);
        const std::string nested = std::to_string(class_name.size()) + class_name;
        const SYMBOL symbol = find_symbol(m_library.get(), "_ZTV" + nested);
        ASSERT_NE(symbol.m_address, nullptr) << "the vtable is not exported";
        // As large as the base's: padded alike, where globals are padded.
        EXPECT_EQ(symbol.m_size, m_pe_vtable.m_size) << "the vtable has another slot count";
        const VTABLE vtable(symbol);
        EXPECT_EQ(vtable.offset_to_top(), 0);

        for (int entry = 0; entry < VTABLE_ENTRY_COUNT; ++entry) {
            SCOPED_TRACE("entry " + std::to_string(entry));
            if (is_overridden_entry(entry)) {
                const std::string member = overrider_symbol(class_name, entry);
                void* const address = dlsym(m_library.get(), member.c_str());
                ASSERT_NE(address, nullptr) << member << " is not exported";
                EXPECT_EQ(vtable.entry(entry), address) << member;
                EXPECT_NE(vtable.entry(entry), pe_vtable.entry(entry));
            } else {
                EXPECT_EQ(vtable.entry(entry), pe_vtable.entry(entry))
                    << "inherited entries must be the base's own";
            }
        }
    }
}

TEST_F(ExportedVtableTest, TypeInformationNamesTheClassAndItsOnlyBase)
{
    for (const std::string class_name : {"PE_KV_VOSKA3", "PE_KV_ZEB", "PE_KV_DUV"}) {
        SCOPED_TRACE(class_name);
        const std::string nested = std::to_string(class_name.size()) + class_name;
        const SYMBOL type_info_symbol = find_symbol(m_library.get(), "_ZTI" + nested);
        ASSERT_NE(type_info_symbol.m_address, nullptr) << "the type information is not exported";
        const VTABLE vtable(find_symbol(m_library.get(), "_ZTV" + nested));
        ASSERT_NE(vtable.m_words, nullptr);
        EXPECT_EQ(vtable.type_info(), type_info_symbol.m_address);

        const auto& type = *static_cast<const std::type_info*>(type_info_symbol.m_address);
        EXPECT_STREQ(type.name(), nested.c_str());
        EXPECT_EQ(dlsym(m_library.get(), ("_ZTS" + nested).c_str()),
                  static_cast<const void*>(type.name()));
        // Single public inheritance from the host's PE, nothing mixed in.
        const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type);
        ASSERT_NE(single, nullptr) << "not single, public, non-virtual inheritance";
        EXPECT_EQ(*single->__base_type, typeid(PE));
    }
}
