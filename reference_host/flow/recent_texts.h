#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pe_kv_host {

// The texts that many elements read, each held once: a design has millions
// of ports and a few clock frequencies. It remembers the last few texts met.
class RECENT_TEXTS
{
public:
    std::shared_ptr<const std::string> operator()(std::string text);

private:
    static constexpr std::size_t RECENT = 16;

    std::vector<std::shared_ptr<const std::string>> m_recent;
    std::size_t m_next = 0;
};

} // namespace pe_kv_host
