#pragma once

#include <memory>
#include <string>
#include <utility>

#include "host/pe_heat_source_type.h"

// An immutable text shared by every copy: copying a PE_SHARED_STRING copies a
// reference, never the characters. TAG keeps texts of different roles apart
// (PE_GLOBAL_HEAT_SOURCE_TYPE, PE_LOCAL_HEAT_SOURCE_TYPE). A default one holds
// the empty text. The text may hold NUL characters; c_str() shows it to C
// code, which stops at the first. Copies of one text may be made and dropped
// on several threads at once: they share the text through an atomic count.
template <class TAG>
class PE_SHARED_STRING
{
public:
    PE_SHARED_STRING() = default;
    explicit PE_SHARED_STRING(std::string text)
        : m_text(std::make_shared<const std::string>(std::move(text)))
    {}

    const char* c_str() const noexcept { return m_text ? m_text->c_str() : ""; }
    std::string str() const { return m_text ? *m_text : std::string(); }
    bool empty() const noexcept { return !m_text || m_text->empty(); }

    bool operator==(const PE_SHARED_STRING& other) const noexcept
    {
        if (m_text && other.m_text) {
            return *m_text == *other.m_text;
        }
        return empty() && other.empty();
    }
    bool operator!=(const PE_SHARED_STRING& other) const noexcept { return !(*this == other); }

private:
    std::shared_ptr<const std::string> m_text;
};
