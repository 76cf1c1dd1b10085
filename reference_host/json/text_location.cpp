#include "reference_host/json/text_location.h"

#include <cstring>

namespace pe_kv_host {

namespace {

// The bytes that start a character: all but the continuation bytes.
std::size_t characters(const char* begin, const char* end) noexcept
{
    std::size_t count = 0;
    for (const char* at = begin; at != end; ++at) {
        count += (static_cast<unsigned char>(*at) & 0xC0) != 0x80;
    }
    return count;
}

} // namespace

TEXT_LOCATION TEXT_LOCATION::after(std::string_view text) const noexcept
{
    TEXT_LOCATION location = *this;
    const char* line_start = text.data();
    const char* const end = text.data() + text.size();
    // Whole windows of a large file pass through here: the line breaks are
    // found with memchr, and only the last line's characters are counted.
    for (const void* found = std::memchr(line_start, '\n', text.size()); found != nullptr;
         found = std::memchr(line_start, '\n', static_cast<std::size_t>(end - line_start))) {
        ++location.m_line;
        location.m_column = 1;
        line_start = static_cast<const char*>(found) + 1;
    }
    location.m_column += characters(line_start, end);
    return location;
}

} // namespace pe_kv_host
