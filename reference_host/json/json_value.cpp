/*
 * Looks again at values that a typed read refused, to throw the error that fits them, and holds
 * the reads that need closer checks. The inline readers in the header try the parser first and
 * come here on a refusal, or with a zero. Type, token and number form are then tested in turn, so
 * that malformed text is reported as such before a wrong type or range. Keys that are integers are
 * checked here as well.
 */
#include "reference_host/json/json_value.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

using simdjson::ondemand::json_type;

constexpr const char* INT32_EXPECTED = "an integer from -2147483648 to 2147483647";
constexpr const char* DOUBLE_EXPECTED =
    "a finite number, 0 or from 5e-324 to 1.8e+308 in magnitude";
constexpr const char* FLOAT_EXPECTED =
    "a single-precision number, 0 or from 1.4e-45 to 3.4028235e+38 in magnitude";

// Whether the number `token` has a digit other than 0 before its exponent:
// then it is not 0, whatever it reads as.
bool has_nonzero_digit(std::string_view token) noexcept
{
    for (const char c : token) {
        // Digits of the exponent do not count: 0e5 is 0, while 1e-400 has a 1 in front and so is
        // not, though it reads as 0.
        if (c == 'e' || c == 'E') {
            return false;
        }
        if (c >= '1' && c <= '9') {
            return true;
        }
    }
    return false;
}

const char* type_name(json_type type) noexcept
{
    switch (type) {
    case json_type::object:
        return "an object";
    case json_type::array:
        return "an array";
    case json_type::string:
        return "a string";
    default:
        return nullptr;
    }
}

} // namespace

std::string_view JSON_VALUE::token() noexcept
{
    // The raw token runs up to the next structural character, blanks and all.
    std::string_view text = m_value.raw_json_token();
    // Meant for numbers and literals: "12 " gives "12", while a string would be cut at its first
    // blank or comma.
    const std::size_t end = text.find_first_of(" \t\r\n,]}:");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

std::string JSON_VALUE::found()
{
    json_type type{};
    if (m_value.type().get(type) != simdjson::SUCCESS) {
        m_text->fail_expected(m_at, JSON_EXPECTED::VALUE);
    }
    if (const char* name = type_name(type)) {
        return name;
    }
    const std::string_view literal = token();
    // The parser tells the type from the first byte, so 12x passes for a number and nul for null
    // until the whole token is checked.
    const bool well_formed = type == json_type::number ? is_json_number(literal)
                             : type == json_type::null ? literal == "null"
                                                       : literal == "true" || literal == "false";
    if (!well_formed) {
        m_text->fail_expected(m_at, JSON_EXPECTED::VALUE);
    }
    return readable_text(literal);
}

bool JSON_VALUE::is_object() noexcept
{
    simdjson::ondemand::json_type type{};
    return m_value.type().get(type) == simdjson::SUCCESS &&
           type == simdjson::ondemand::json_type::object;
}

std::optional<std::string_view> JSON_VALUE::object_text() noexcept
{
    simdjson::ondemand::object object;
    std::string_view text;
    if (m_value.get_object().get(object) != simdjson::SUCCESS ||
        object.raw_json().get(text) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return text;
}

void JSON_VALUE::fail_streamed()
{
    // Reached from elements() on a value marked by streamed(): a mistake of the calling code and
    // not of the input, hence no JSON_ERROR.
    throw std::logic_error("the elements of a streamed array come from its stream");
}

void JSON_VALUE::fail(std::string problem) const
{
    fail_at(*m_path, place(), std::move(problem));
}

void JSON_VALUE::fail_expected(std::string_view expected)
{
    // This may throw by itself: where an array is expected and the text has tru, the error is
    // about malformed JSON, not about the type.
    const std::string what = found();
    fail(fmt::format("expected {}, found {}", expected, what));
}

void JSON_VALUE::fail_read(json_type type, std::string_view expected)
{
    json_type given{};
    if (m_value.type().get(given) != simdjson::SUCCESS) {
        m_text->fail_expected(m_at, JSON_EXPECTED::VALUE);
    }
    if (given != type) {
        fail_expected(expected);
    }
    // The right type, and still refused: the value is not well-formed.
    m_text->fail_expected(m_at,
                          type == json_type::string ? "a string with valid escapes" : "a value");
}

void JSON_VALUE::fail_int32()
{
    json_type type{};
    if (m_value.type().get(type) != simdjson::SUCCESS || type != json_type::number) {
        fail_read(json_type::number, INT32_EXPECTED);
    }
    const std::string_view literal = token();
    if (!is_json_number(literal)) {
        m_text->fail_expected(m_at, JSON_EXPECTED::VALUE);
    }
    simdjson::ondemand::number_type number_type{};
    // Both 1.5 and 1e3 count as floating point and get the message that asks for an integer;
    // 3000000000 is an integer and goes on to the range message.
    if (m_value.get_number_type().get(number_type) == simdjson::SUCCESS &&
        number_type == simdjson::ondemand::number_type::floating_point_number) {
        fail(fmt::format("expected {}, found {}", INT32_EXPECTED, readable_text(literal)));
    }
    fail(fmt::format("number out of range: expected {}, found {}", INT32_EXPECTED,
                     readable_text(literal)));
}

double JSON_VALUE::checked_number(bool parsed, double number)
{
    json_type type{};
    if (m_value.type().get(type) != simdjson::SUCCESS || type != json_type::number) {
        fail_read(json_type::number, "a number");
    }
    const std::string_view literal = token();
    if (!is_json_number(literal)) {
        m_text->fail_expected(m_at, JSON_EXPECTED::VALUE);
    }
    // number() comes here only with a failed read or a 0, so a nonzero digit in a parsed number
    // means underflow: 1e-400 is refused, 0.0e7 returned.
    if (!parsed || has_nonzero_digit(literal)) {
        fail(fmt::format("number out of range: expected {}, found {}", DOUBLE_EXPECTED,
                         readable_text(literal)));
    }
    return number;
}

float JSON_VALUE::float32()
{
    const double number = this->number();
    // Halfway between the largest float and the next power of two: below it
    // a number rounds to a finite float, 3.4028235e+38 as shown included.
    constexpr double FLOAT_LIMIT = 0x1.ffffffp+127;
    // The limit itself is refused, as the tie rounds up to infinity. It is tested first, so that
    // the cast sees only numbers in range. A nonzero number that the cast turns into 0, such as
    // 1e-46, is refused as well.
    if (std::fabs(number) >= FLOAT_LIMIT || (number != 0.0 && static_cast<float>(number) == 0.0F)) {
        fail(fmt::format("number out of range: expected {}, found {}", FLOAT_EXPECTED,
                         readable_text(token())));
    }
    return static_cast<float>(number);
}

void JSON_VALUE::fail_after_element()
{
    const char* at = nullptr;
    // The fault lies after the element last read, so the parser's position is reported and not
    // m_at; if it has none, the end of the input is used.
    if (m_value.current_location().get(at) != simdjson::SUCCESS) {
        at = m_text->input_end();
    }
    m_text->fail_expected(at, JSON_EXPECTED::ELEMENT_SEPARATOR);
}

void JSON_VALUE::fail_in_object()
{
    const char* at = nullptr;
    if (m_value.current_location().get(at) != simdjson::SUCCESS) {
        at = m_text->input_end();
    }
    m_text->fail_expected(at, m_text->object_failure_at(at));
}

void JSON_VALUE::fail_key(const JSON_KEY& key, std::string_view expected) const
{
    fail_at(m_path->key(key.m_name), key.m_place,
            fmt::format("{}, found \"{}\"", expected, readable_text(key.m_name)));
}

void JSON_VALUE::fail_duplicate_key(const JSON_KEY& key, const JSON_PATH& path) const
{
    fail_at(path, key.m_place,
            fmt::format("duplicate key \"{}\": each may be given once", readable_text(key.m_name)));
}

std::int32_t JSON_VALUE::kind_key(const JSON_KEY& key) const
{
    const std::string_view name = key.m_name;
    std::int64_t number = 0;
    const char* const end = name.data() + name.size();
    // No leading blank or plus sign is taken. A number too long for 64 bits still moves stop past
    // its digits, so it passes the test of form and gets the range message.
    const auto [stop, error] = std::from_chars(name.data(), end, number);
    const bool plain = !name.empty() && (std::isdigit(static_cast<unsigned char>(name[0])) ||
                                         (name[0] == '-' && name.size() > 1));
    if (!plain || error == std::errc::invalid_argument || stop != end) {
        fail_key(key, fmt::format("expected a key that is {} in decimal", INT32_EXPECTED));
    }
    // On overflow number stays 0: without the test of error, a key of twenty nines would be taken
    // for kind 0.
    if (error == std::errc::result_out_of_range ||
        number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
        fail_key(key,
                 fmt::format("number out of range: expected a key that is {}", INT32_EXPECTED));
    }
    return static_cast<std::int32_t>(number);
}

} // namespace pe_kv_host
