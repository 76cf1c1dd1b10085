/*
 * Parses each member or array element as a small document of its own: the splitter cuts out its
 * bytes, and read() copies them between brackets into one reused buffer. For an array member,
 * next_member() gives just an empty array, and next_element() then goes through
 * next_element_text() and read_element() for the contents. Parser, document, buffer and current
 * paths are shared, so each read() invalidates the value before it.
 */
#include "reference_host/json/json_object_stream.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace pe_kv_host {

JSON_OBJECT_STREAM::JSON_OBJECT_STREAM(JSON_INPUT& input, std::string root, std::size_t window)
    : m_splitter(input, std::move(root), window)
{}

JSON_VALUE JSON_OBJECT_STREAM::read(JSON_SPAN value, const JSON_PATH& path,
                                    std::string_view follows)
{
    const std::size_t value_size = value.m_text.size();
    const std::size_t size = value_size + follows.size();
    // The buffer keeps its room from value to value.
    if (size + 2 + simdjson::SIMDJSON_PADDING > m_capacity) {
        // The 2 is for the brackets. Doubling spares a new buffer for each value slightly longer
        // than the last.
        m_capacity = 2 * (size + 2 + simdjson::SIMDJSON_PADDING);
        m_bytes.reset(new char[m_capacity]);
    }
    char* const bytes = m_bytes.get();
    bytes[0] = '[';
    std::memcpy(bytes + 1, value.m_text.data(), value_size);
    if (!follows.empty()) {
        std::memcpy(bytes + 1 + value_size, follows.data(), follows.size());
    }
    bytes[size + 1] = ']';
    // simdjson may read this far past the end of the text, so the bytes must belong to the buffer;
    // zeroing them clears what a longer value left there.
    std::memset(bytes + size + 2, 0, simdjson::SIMDJSON_PADDING);
    simdjson::ondemand::array array;
    simdjson::ondemand::value element;
    // On-demand parsing: only the way to the first element is walked here, and the value's own
    // contents are parsed as the caller reads them.
    simdjson::error_code error = m_parser.iterate(bytes, size + 2, m_capacity).get(m_document);
    if (error == simdjson::SUCCESS) {
        error = m_document.get_array().get(array);
    }
    if (error == simdjson::SUCCESS) {
        auto first = array.begin();
        error = first.error();
        if (error == simdjson::SUCCESS) {
            error = (*first.value_unsafe()).get(element);
        }
    }
    if (error == simdjson::MEMALLOC) {
        throw std::bad_alloc();
    }
    if (error != simdjson::SUCCESS) {
        // The splitter has passed over these bytes as one whole value.
        throw std::logic_error("a value's text that the splitter cut out is not a value");
    }
    // The pointers leave out the added brackets: for the value 42 with nothing following, they are
    // bytes + 1 and bytes + 3.
    m_text = JSON_TEXT(bytes, bytes + 1, bytes + 1 + size, value.m_location);
    return JSON_VALUE(element, path, m_text);
}

std::optional<JSON_MEMBER> JSON_OBJECT_STREAM::next_member()
{
    std::optional<JSON_SPLIT_MEMBER> member = m_splitter.next_member();
    if (!member) {
        return std::nullopt;
    }
    const JSON_KEY key{member->m_name, JSON_PLACE(member->m_key_location)};
    if (member->m_is_array) {
        m_array_key.assign(member->m_name);
        m_member_path = m_root_path.key(m_array_key);
        m_element_index = 0;
        // The array itself, for what it is: its elements come one at a time.
        JSON_SPAN empty{simdjson::padded_string(std::string_view("[]")),
                        member->m_value.m_location};
        const JSON_VALUE value = read(std::move(empty), m_member_path);
        return JSON_MEMBER{JSON_KEY{m_array_key, key.m_place}, JSON_VALUE::streamed(value), true};
    }
    m_member_path = m_root_path.key(member->m_name);
    m_splitter.value_read();
    return JSON_MEMBER{key, read(std::move(member->m_value), m_member_path), false};
}

std::optional<JSON_SPAN> JSON_OBJECT_STREAM::next_element_text()
{
    std::optional<JSON_SPAN> element = m_splitter.next_element();
    if (element) {
        // Elements are counted as they are cut out, read or not: after two taken only as text, the
        // next still gets index 2. The path points to m_member_path as its parent, so that must
        // stay unchanged while elements are read.
        m_element_path = m_member_path.index(m_element_index++);
    }
    return element;
}

JSON_VALUE JSON_OBJECT_STREAM::read_element(JSON_SPAN element)
{
    m_splitter.value_read();
    // The path is that of the latest next_element_text(), so an element must be read here before
    // the next one is asked for.
    return read(std::move(element), m_element_path, m_splitter.follows());
}

std::optional<JSON_VALUE> JSON_OBJECT_STREAM::next_element()
{
    std::optional<JSON_SPAN> element = next_element_text();
    if (!element) {
        return std::nullopt;
    }
    return read_element(std::move(*element));
}

} // namespace pe_kv_host
