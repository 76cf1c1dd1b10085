#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "reference_host/json/json_input.h"
#include "reference_host/json/json_path.h"
#include "reference_host/json/json_splitter.h"
#include "reference_host/json/json_text.h"
#include "reference_host/json/json_value.h"
#include "reference_host/json/text_location.h"

namespace pe_kv_host {

// A member of the root object.
struct JSON_MEMBER
{
    JSON_KEY m_key;
    // For an array, good for no more than what it is (found(), fail...):
    // its elements come from JSON_OBJECT_STREAM::next_element.
    JSON_VALUE m_value;
    bool m_is_array = false;
};

// Reads a JSON text whose root is an object, one member at a time, and the
// elements of an array member one at a time: JSON_SPLITTER cuts each value
// out of the input unread, and each is read here as a text of its own, so
// that memory holds the largest value, never the whole text. Reading stops
// at the first byte that cannot be JSON, with a located JSON_ERROR, and
// never reads past it.
class JSON_OBJECT_STREAM
{
public:
    // The bytes of the input read at a time: enough for a few hundred
    // blocks of a design, and a small design costs no more memory.
    static constexpr std::size_t DEFAULT_WINDOW = std::size_t(1) << 18;

    // `root`: what the root must be, as a message names it ("the design, an
    // object"). `window`: the bytes of the input read at a time.
    JSON_OBJECT_STREAM(JSON_INPUT& input, std::string root, std::size_t window = DEFAULT_WINDOW);
    JSON_OBJECT_STREAM(const JSON_OBJECT_STREAM&) = delete;
    JSON_OBJECT_STREAM& operator=(const JSON_OBJECT_STREAM&) = delete;

    // The next member of the root object, or none after the last, once the
    // rest of the input has proved to be blanks. The member is valid until
    // the next call; the elements of an array member that were not asked
    // for are passed over.
    std::optional<JSON_MEMBER> next_member();
    // The next element of the array member that next_member() returned
    // last, or none after its last one. Valid until the next call.
    std::optional<JSON_VALUE> next_element();
    // The same, its bytes unread, for them to be read elsewhere.
    std::optional<JSON_SPAN> next_element_text();
    // The element that next_element_text() gave last, read here as
    // next_element() would have read it. Valid until the next call.
    JSON_VALUE read_element(JSON_SPAN element);

    const JSON_PATH& root_path() const noexcept { return m_root_path; }
    // Where the root object starts.
    TEXT_LOCATION root_location() const noexcept { return m_splitter.root_location(); }

private:
    // Reads `value`, and the bytes that `follows` it, as the first element
    // of an array of its own, which the parser takes as it would in place;
    // a scalar could not be a value of a document by itself.
    JSON_VALUE read(JSON_SPAN value, const JSON_PATH& path, std::string_view follows = {});

    JSON_SPLITTER m_splitter;
    simdjson::ondemand::parser m_parser;
    simdjson::ondemand::document m_document;
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_capacity = 0;
    JSON_TEXT m_text;

    JSON_PATH m_root_path;
    // The array member's name: its elements' paths outlive its member.
    std::string m_array_key;
    JSON_PATH m_member_path;
    JSON_PATH m_element_path;
    std::size_t m_element_index = 0;
};

} // namespace pe_kv_host
