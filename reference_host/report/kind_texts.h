#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace pe_kv_host {

// The host's texts of the kinds, made once each: a design has few kinds and
// many elements.
class KIND_TEXTS
{
public:
    const std::string& operator()(std::int32_t kind);
    // The same, with the number after a kind that has a name of its own:
    // "GRX_MICRO_TNODES_Z1545A (8292)", "GRX_MICRO_TNODES_ENUM(8332)".
    std::string with_number(std::int32_t kind);
    // The text as a JSON string, quoted and escaped.
    const std::string& json(std::int32_t kind);

private:
    std::unordered_map<std::int32_t, std::string> m_texts;
    std::unordered_map<std::int32_t, std::string> m_json;
};

} // namespace pe_kv_host
