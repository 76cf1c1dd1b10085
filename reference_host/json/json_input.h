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
    // Reads `file`, which must stay open, from where it stands.
    explicit JSON_INPUT(std::FILE* file) noexcept;
    // Reads `text`, which must outlive the input.
    explicit JSON_INPUT(std::string_view text) noexcept : m_text(text), m_whole(text) {}

    // Reads up to `size` bytes into `into` and returns how many: fewer only
    // at the end. A failed read throws std::system_error.
    std::size_t read(char* into, std::size_t size);
    // Goes back to the first byte, where the input can: a text, or a
    // regular file. A pipe, a terminal or a device cannot: false.
    bool rewind() noexcept;

private:
    std::FILE* m_file = nullptr;
    // Where a regular file started; negative for any other file.
    long m_start = -1;
    std::string_view m_text;
    std::string_view m_whole;
};

} // namespace pe_kv_host
