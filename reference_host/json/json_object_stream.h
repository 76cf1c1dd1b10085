#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "reference_host/json/json_input.h"
#include "reference_host/json/json_path.h"
#include "reference_host/json/json_text.h"
#include "reference_host/json/json_value.h"
#include "reference_host/json/json_window.h"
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
// elements of an array member one at a time, through a window of the input:
// memory holds the window, which grows to hold the largest member or
// element, never the whole text. Reading stops at the first byte that
// cannot be JSON, with a located JSON_ERROR, and never reads past it.
//
// Each window is read in two passes of simdjson's On-Demand parser. The
// first walks the window's members and elements without reading them, to
// find the last one that the window holds whole; the second reads those,
// from a text that ends there with bytes of the stream's own that close it,
// so that the reader never sees half a value. A window that starts inside
// the root begins with a few bytes of the stream's own too, which restore
// the root object (and the array) around the input's bytes.
class JSON_OBJECT_STREAM
{
public:
    // Large enough for a few hundred blocks of a design, small enough that
    // the parser's index of it stays in the cache and a small design costs
    // no more memory than before.
    static constexpr std::size_t DEFAULT_WINDOW = std::size_t(1) << 18;

    // `root`: what the root must be, as a message names it ("the design, an
    // object"). `window`: the bytes of the input that a window takes at
    // first.
    JSON_OBJECT_STREAM(JSON_INPUT& input, std::string root, std::size_t window = DEFAULT_WINDOW);
    JSON_OBJECT_STREAM(const JSON_OBJECT_STREAM&) = delete;
    JSON_OBJECT_STREAM& operator=(const JSON_OBJECT_STREAM&) = delete;
    ~JSON_OBJECT_STREAM();

    // The next member of the root object, or none after the last, once the
    // rest of the input has proved to be blanks. The member is valid until
    // the next call; the elements of an array member that were not asked
    // for are skipped.
    std::optional<JSON_MEMBER> next_member();
    // The next element of the array member that next_member() returned
    // last, or none after its last one. Valid until the next call.
    std::optional<JSON_VALUE> next_element();

    // The location of `at`, a byte of the element that next_element()
    // returned last: counted on from the element before, so that locating
    // every element of a window walks the window once.
    TEXT_LOCATION element_location(const char* at) noexcept;

    const JSON_PATH& root_path() const noexcept { return m_root_path; }
    // Where the root object starts.
    TEXT_LOCATION root_location() const noexcept { return m_root_location; }

private:
    enum class AT
    {
        MEMBERS,
        ELEMENTS,
        END,
    };

    static const char* prefix(JSON_RESUME resume) noexcept;
    static const char* suffix(JSON_RESUME resume) noexcept;

    void refill();
    // Reads until the window holds `bytes` bytes or the input ends.
    void fill(std::size_t bytes);
    // Drops the window's first `bytes` bytes.
    void consume(std::size_t bytes) noexcept;
    void check_root_start();
    JSON_BOUNDARY find_boundary();
    void open_window(JSON_BOUNDARY end);
    void start_array();
    void check_blanks_to_end();
    // Parses the prefix of m_resume, the window's first `input_size` bytes
    // and `tail`; the bytes that `tail` covers come back with
    // restore_suffix().
    simdjson::error_code parse(std::size_t input_size, std::string_view tail,
                               simdjson::ondemand::document& document);
    void restore_suffix() noexcept;
    JSON_TEXT text_of(std::size_t input_size) const noexcept;

    JSON_INPUT& m_input;
    std::string m_root_expected;
    std::size_t m_window;
    // The window: PREFIX_ROOM bytes for a prefix, the m_size bytes of the
    // input from m_location on, and room after them.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    bool m_input_ended = false;
    TEXT_LOCATION m_location;
    JSON_RESUME m_resume = JSON_RESUME::DOCUMENT;

    // The second pass over the window: the text from its start to m_end.
    simdjson::ondemand::parser m_parser;
    simdjson::ondemand::document m_document;
    JSON_TEXT m_text;
    JSON_BOUNDARY m_end;
    bool m_open = false;
    // The bytes of the window under the tail of the text parsed last.
    std::array<char, 8> m_saved{};
    std::size_t m_saved_at = 0;
    std::size_t m_saved_size = 0;

    AT m_at = AT::MEMBERS;
    simdjson::ondemand::object m_root;
    simdjson::ondemand::object_iterator m_member;
    simdjson::ondemand::object_iterator m_member_end;
    bool m_member_taken = false;
    simdjson::ondemand::value m_array_value;
    bool m_array_started = false;
    simdjson::ondemand::array m_array;
    simdjson::ondemand::array_iterator m_element;
    simdjson::ondemand::array_iterator m_element_end;
    bool m_element_taken = false;
    std::size_t m_element_index = 0;
    // The byte that element_location() located last, in the open window.
    const char* m_located_at = nullptr;
    TEXT_LOCATION m_located;

    JSON_PATH m_root_path;
    TEXT_LOCATION m_root_location;
    // The array member's name: its elements' paths outlive the window.
    std::string m_array_key;
    JSON_PATH m_member_path;
    JSON_PATH m_element_path;
};

} // namespace pe_kv_host
