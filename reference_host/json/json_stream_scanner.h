#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pe_kv_host {

// Where a character is in the text: line and column count from 1.
struct TEXT_POSITION
{
    std::size_t m_line = 1;
    std::size_t m_column = 1;
};

// The text is not JSON at `position`.
class JSON_SCAN_ERROR : public std::runtime_error
{
public:
    JSON_SCAN_ERROR(const std::string& what, TEXT_POSITION position)
        : std::runtime_error(what), m_position(position)
    {}

    TEXT_POSITION position() const noexcept { return m_position; }

private:
    TEXT_POSITION m_position;
};

// Reads a JSON text front to back, a piece at a time, from a file or from
// memory. It lets a reader walk the outer structure itself and take each
// value whole, as one text, to parse on its own: a design of any size is
// then read with the memory of its largest block. It checks only what it
// walks through, the punctuation between the values and that every value's
// brackets and quotes close; the values themselves are left to the parser.
class JSON_STREAM_SCANNER
{
public:
    // Reads `file`, which must stay open, in pieces.
    explicit JSON_STREAM_SCANNER(std::FILE* file);
    // Reads `text`, which must outlive the scanner.
    explicit JSON_STREAM_SCANNER(std::string_view text);

    // Skips white space; the next character, or -1 at the end of the text.
    int peek();
    // Moves past the character that peek() returned.
    void advance();
    TEXT_POSITION position() const noexcept { return m_position; }

    // Keeps the text from the next token on, until release(): it stays
    // contiguous, and kept() shows it.
    void keep();
    std::string_view kept() const noexcept;
    void release() noexcept { m_keeping = false; }

    // Takes the value that starts at the next token, whole, and returns its
    // text, valid until the scanner next moves.
    std::string_view take_value();

private:
    static constexpr std::size_t CHUNK = std::size_t(1) << 20;

    // Whether a character is available at m_next, reading more if needed.
    bool available() { return m_next < m_size || refill(); }
    bool refill();
    void skip_string();
    void skip_container();
    [[noreturn]] void fail(const std::string& what) const;
    void step() noexcept;

    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_next = 0;
    std::size_t m_kept_from = 0;
    bool m_keeping = false;
    bool m_end_of_file = false;
    TEXT_POSITION m_position;
    // The open brackets of the value being taken, innermost last: a bracket
    // closes only its own kind.
    std::vector<char> m_open;
};

} // namespace pe_kv_host
