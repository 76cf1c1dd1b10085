#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "reference_host/json/json_input.h"
#include "reference_host/json/json_text.h"
#include "reference_host/json/json_unit_check.h"
#include "reference_host/json/text_location.h"

namespace pe_kv_host {

// A value's bytes cut out of a JSON text unread, padded for the parser, with
// where they start in the text.
struct JSON_SPAN
{
    simdjson::padded_string m_text;
    TEXT_LOCATION m_location;
};

// A member of the root object as the splitter cuts it.
struct JSON_SPLIT_MEMBER
{
    // Unescaped; valid until the next call.
    std::string_view m_name;
    TEXT_LOCATION m_key_location;
    // An array's elements come one at a time from next_element(); any other
    // value comes whole in m_value.
    bool m_is_array = false;
    JSON_SPAN m_value;
};

// Cuts a JSON text whose root is an object into its members, and an array
// member into its elements, reading the input front to back: each value's
// end is found from its strings, escapes and brackets alone, so nothing is
// parsed here but the root's own punctuation. Memory holds the largest
// value, never the whole text.
//
// A value is given out once what follows it is known to go on as JSON (its
// separator and the start of the next), so that a text that breaks off
// right after a value fails there, before the value is read. Where the text
// stops being JSON, the value in hand is read in full by the parser to find
// the first byte at fault, which the failure names: the same place and words
// however the input is cut.
class JSON_SPLITTER
{
public:
    // `root`: what the root must be, as a message names it ("the design, an
    // object"). `read_size`: the bytes read from the input at a time.
    JSON_SPLITTER(JSON_INPUT& input, std::string root, std::size_t read_size);
    JSON_SPLITTER(const JSON_SPLITTER&) = delete;
    JSON_SPLITTER& operator=(const JSON_SPLITTER&) = delete;

    // The next member of the root object, or none after the last, once the
    // rest of the input has proved to be blanks. The elements of an array
    // member that were not asked for are passed over.
    std::optional<JSON_SPLIT_MEMBER> next_member();
    // The next element of the array member that next_member() returned
    // last, or none after its last one.
    std::optional<JSON_SPAN> next_element();

    // The bytes that follow the element given out last, up to and with the
    // next element's opening bracket, or the array's closing one; valid
    // until the next call.
    std::string_view follows() const noexcept { return m_follows; }

    // The value given out last is read, not passed over: a text that
    // breaks off right after it fails there.
    void value_read() noexcept { m_broken_at = m_colon_after; }

    // Where the root object starts, once the first member is asked for.
    TEXT_LOCATION root_location() const noexcept { return m_root_location; }

private:
    enum class AT
    {
        START,
        // A member's name and colon are read; its value starts at m_value_at.
        MEMBER,
        ELEMENTS,
        // An array member's closing bracket is read.
        AFTER_ARRAY,
        // The root object's closing bracket is read.
        ROOT_CLOSED,
        END,
    };

    // Where a text stops going on as JSON: a byte of the input, or past
    // what the input gives (its end, or a byte that cannot be JSON).
    struct STOP
    {
        std::size_t m_at = 0;
        bool m_past = false;
        // What was expected, or, inside the root object, told by what comes
        // before (JSON_TEXT::object_failure_at).
        JSON_EXPECTED m_expected = JSON_EXPECTED::VALUE;
        bool m_in_object = false;
    };

    // A byte at which the input stops being JSON whatever follows.
    struct FAULT
    {};

    // Whether the byte at `at` is there, reading more of the input for it.
    bool have(std::size_t at);
    bool read_more();
    // Drops the bytes before `at`, which no failure needs any more, and
    // returns where the byte at `at` now is.
    std::size_t drop_before(std::size_t at);
    // Moves the bytes kept to the buffer's start.
    void compact();
    // Drops the bytes before `at` and the blanks after it; false when the
    // input ends first.
    bool drop_blanks(std::size_t at);
    TEXT_LOCATION location_at(std::size_t at) noexcept;

    // The first byte from `at` on that is not a blank: m_size when the input
    // ends first.
    std::size_t skip_blanks(std::size_t at);
    // Past the string whose opening quote is at `at`; throws FAULT.
    std::size_t skip_string(std::size_t at);
    // Past the value that starts at `at`; throws FAULT, or returns RUNS_ON
    // when the input ends inside an object or an array.
    std::size_t skip_value(std::size_t at);
    // Past the bracket that closes `depth` brackets opened before `at`, or
    // the one at `at` with what it opens.
    std::size_t skip_nested(std::size_t at, std::size_t depth = 0);
    std::size_t skip_scalar(std::size_t at);
    // Goes on with skip_nested() at `at`, `depth` brackets deep, a block of
    // bytes at a time: where the value ends, or RUNS_ON with `at` and
    // `depth` where the byte by byte scan goes on.
    std::size_t skip_blocks(std::size_t& at, std::size_t& depth);
    // Checks the sequence of UTF-8 at `at` and returns its length; throws
    // FAULT.
    std::size_t check_utf8(std::size_t at);
    // Whether a token at `at` is past what the input gives: its end, or a
    // byte at fault.
    bool past(std::size_t at);
    // The value in hand, for a failure: where it starts and how, and what a
    // text that breaks off now lacks.
    void in_hand(JSON_RESUME resume, std::size_t from, JSON_EXPECTED expected,
                 bool in_object = false) noexcept;
    [[noreturn]] void fail_past();

    void read_root_start();
    // Reads on from `at` in the root object, after a member or at its
    // start: the next member's name and colon, or the closing bracket.
    void read_on_in_root(std::size_t at);
    // Reads on after the element that ends at `end`.
    void read_on_in_array(std::size_t end);
    void read_on_after_array(std::size_t at);
    void check_blanks_to_end(std::size_t at);
    // For a string value from `begin` to `end` that a colon follows: reads
    // on as the parser would, and true.
    bool read_on_after_key(std::size_t begin, std::size_t end);
    [[noreturn]] void fail_broken();
    JSON_SPAN cut(std::size_t begin, std::size_t end);
    std::string_view member_name();

    // The failure at `stop`, or earlier in the value in hand.
    [[noreturn]] void fail(STOP stop);

    JSON_INPUT& m_input;
    std::string m_root_expected;
    std::size_t m_read_size;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    // The first byte kept.
    std::size_t m_start = 0;
    bool m_input_ended = false;
    // Where m_buffer[m_located_at] is.
    std::size_t m_located_at = 0;
    TEXT_LOCATION m_located;

    AT m_at = AT::START;
    TEXT_LOCATION m_root_location;
    // The member in hand: its name's opening quote, its end, and its value's
    // first byte.
    std::size_t m_key_at = 0;
    std::size_t m_key_end = 0;
    std::size_t m_value_at = 0;
    std::string m_name;
    // The next element of the array in hand, where it starts; past the
    // input's end, or none when the array has closed at m_array_end.
    std::optional<std::size_t> m_element_at;
    std::size_t m_array_end = 0;
    // The value in hand: how and where it starts, and where it stops when
    // the text breaks off now.
    JSON_RESUME m_resume = JSON_RESUME::DOCUMENT;
    std::size_t m_from = 0;
    TEXT_LOCATION m_from_location;
    STOP m_past;
    // The colon after the value given out last, and where the next read
    // fails once that value is read.
    std::optional<std::size_t> m_colon_after;
    std::optional<std::size_t> m_broken_at;
    std::string_view m_follows;
};

} // namespace pe_kv_host
