#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace pe_kv_host {

// The bytes of a JSON text: a file read a piece at a time, or a text in
// memory.
class JSON_INPUT
{
public:
    // Reads `file`, which must stay open.
    explicit JSON_INPUT(std::FILE* file) noexcept : m_file(file) {}
    // Reads `text`, which must outlive the input.
    explicit JSON_INPUT(std::string_view text) noexcept : m_text(text) {}

    // Reads up to `size` bytes into `into` and returns how many: fewer only
    // at the end. A failed read throws std::system_error.
    std::size_t read(char* into, std::size_t size);

private:
    std::FILE* m_file = nullptr;
    std::string_view m_text;
};

} // namespace pe_kv_host
