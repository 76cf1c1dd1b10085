#include "reference_host/design/design_loader.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>

#include <utility>

#include <simdjson.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "reference_host/design/design_error.h"
#include "reference_host/flow/progress_meter.h"
#include "reference_host/json/json_stream_scanner.h"

namespace pe_kv_host {

namespace {

using simdjson::error_code;
using simdjson::ondemand::json_type;
using JSON_VALUE = simdjson::ondemand::value;

// One step of the way from the document to the value being read. The steps
// live on the stack of the reading functions, so following the way costs
// nothing until an error needs its JSON pointer.
struct JSON_PATH
{
    const JSON_PATH* m_parent = nullptr;
    std::string_view m_key;
    std::size_t m_index = 0;
    bool m_is_index = false;

    JSON_PATH key(std::string_view key) const { return {this, key, 0, false}; }
    JSON_PATH index(std::size_t index) const { return {this, {}, index, true}; }

    std::string pointer() const
    {
        if (m_parent == nullptr) {
            return {};
        }
        std::string text = m_parent->pointer();
        text += '/';
        if (m_is_index) {
            text += std::to_string(m_index);
            return text;
        }
        for (const char c : m_key) {
            if (c == '~') {
                text += "~0";
            } else if (c == '/') {
                text += "~1";
            } else {
                text += c;
            }
        }
        return text;
    }
};

// Finds where the text stops being JSON, for a design that simdjson refused
// as malformed: simdjson says what is wrong but not where.
class SYNTAX_ERROR_LOCATOR : public nlohmann::json_sax<nlohmann::json>
{
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override
    {
        m_position = position;
        m_message = error.what();
        return false;
    }

    std::optional<std::size_t> m_position;
    std::string m_message;
};

constexpr const char* INT32_EXPECTED = "an integer from -2147483648 to 2147483647";

// The fields of an element object, in every place where one appears.
enum ELEMENT_FIELD : std::size_t
{
    KIND,
    INSTANCE_PATH,
    USED,
    ATTRIBUTES,
    KIND_ATTRIBUTES,
    GLOBAL_HEAT_SOURCE,
    LOCAL_HEAT_SOURCE,
    VID_BIN,
    VID_MAX_VOLTAGE,
    SUPPLIES,
    PORT_NAMES,
    PORT_ATTR_MAP,
    POWER,
    BASE_VEXO,
    GET_VEXO_INFO,
    DESCRIPTION,
    ELEMENT_FIELD_COUNT
};

constexpr std::array<std::string_view, ELEMENT_FIELD_COUNT> ELEMENT_FIELD_NAMES = {
    "kind",
    "instance_path",
    "used",
    "attributes",
    "kind_attributes",
    "global_heat_source",
    "local_heat_source",
    "vid_bin",
    "vid_max_voltage",
    "supplies",
    "port_names",
    "port_attr_map",
    "power",
    "base_vexo",
    "get_vexo_info",
    "description",
};

using ELEMENT_FIELDS = std::bitset<ELEMENT_FIELD_COUNT>;

ELEMENT_FIELDS fields(std::initializer_list<ELEMENT_FIELD> list)
{
    ELEMENT_FIELDS set;
    for (const ELEMENT_FIELD field : list) {
        set.set(field);
    }
    return set;
}

// What a block's "defaults" may give: the values that its elements share.
const ELEMENT_FIELDS DEFAULT_FIELDS =
    fields({USED, GLOBAL_HEAT_SOURCE, LOCAL_HEAT_SOURCE, VID_BIN, VID_MAX_VOLTAGE, SUPPLIES, POWER,
            BASE_VEXO, DESCRIPTION});
// The top-level element takes its kind from the block and has the block's
// attributes as its own.
const ELEMENT_FIELDS TOP_LEVEL_FIELDS =
    ELEMENT_FIELDS().set().reset(KIND).reset(ATTRIBUTES).reset(KIND_ATTRIBUTES);
const ELEMENT_FIELDS SUB_BLOCK_FIELDS = ELEMENT_FIELDS().set();

std::string expected_names(const ELEMENT_FIELDS& allowed)
{
    std::string text;
    for (std::size_t field = 0; field < ELEMENT_FIELD_COUNT; ++field) {
        if (allowed.test(field)) {
            text += text.empty() ? "" : ", ";
            text += ELEMENT_FIELD_NAMES[field];
        }
    }
    return text;
}

template <std::size_t N>
std::string expected_names(const std::array<std::string_view, N>& names)
{
    std::string text;
    for (const std::string_view name : names) {
        text += text.empty() ? "" : ", ";
        text += name;
    }
    return text;
}

// Reads one design document. Every value is read exactly once, in the order
// of the text, as the streaming parser requires; every failure names the
// JSON pointer and line of the value and what was expected there.
class DESIGN_READER
{
public:
    explicit DESIGN_READER(const std::string& file_name, PROGRESS_METER* progress = nullptr)
        : m_file_name(file_name), m_progress(progress)
    {}

    // Walks the design object itself and parses each of its members, and
    // each block, as a text of its own: the parser then needs memory for the
    // largest block, never for the whole design.
    DESIGN read(JSON_STREAM_SCANNER& scanner)
    {
        try {
            return read_root(scanner);
        } catch (const JSON_SCAN_ERROR& error) {
            throw DESIGN_ERROR(m_file_name, std::nullopt, error.position().m_line,
                               fmt::format("malformed JSON at column {}: {}",
                                           error.position().m_column, error.what()));
        }
    }

private:
    // --- Failures -----------------------------------------------------------

    // A failure outside any document, at a position that the scanner knows.
    [[noreturn]] void fail(const JSON_PATH& path, TEXT_POSITION at, std::string problem) const
    {
        throw DESIGN_ERROR(m_file_name, path.pointer(), at.m_line, std::move(problem));
    }

    [[noreturn]] void fail(const JSON_PATH& path, const char* location, std::string problem) const
    {
        throw DESIGN_ERROR(m_file_name, path.pointer(), line_of(location), std::move(problem));
    }

    [[noreturn]] void fail_expected(const JSON_PATH& path, const char* location,
                                    std::string_view expected, const std::string& found) const
    {
        fail(path, location, fmt::format("expected {}, found {}", expected, found));
    }

    // simdjson refused the text. Where the text is not JSON at all, the
    // pointer would only guess, so the error gives the line and column.
    [[noreturn]] void fail_json(error_code error, const char* location) const
    {
        SYNTAX_ERROR_LOCATOR locator;
        nlohmann::json::sax_parse(m_text.begin(), m_text.end(), &locator);
        if (locator.m_position) {
            const std::size_t offset =
                std::min(*locator.m_position == 0 ? 0 : *locator.m_position - 1, m_text.size());
            const char* where = m_text.data() + offset;
            std::string message = locator.m_message;
            const std::size_t column_at = message.find(", column ");
            const std::size_t text_at =
                column_at == std::string::npos ? column_at : message.find(": ", column_at);
            if (text_at != std::string::npos) {
                message.erase(0, text_at + 2);
            } else if (message.rfind("[json.exception.", 0) == 0 &&
                       message.find("] ") != std::string::npos) {
                message.erase(0, message.find("] ") + 2);
            }
            throw DESIGN_ERROR(
                m_file_name, std::nullopt, line_of(where),
                fmt::format("malformed JSON at column {}: {}", column_of(where), message));
        }
        throw DESIGN_ERROR(m_file_name, std::nullopt, line_of(location),
                           fmt::format("malformed JSON: {}", simdjson::error_message(error)));
    }

    void check(error_code error, const JSON_PATH& path, const char* location) const
    {
        if (error == error_code::SUCCESS) {
            return;
        }
        if (error == error_code::INCORRECT_TYPE || error == error_code::NUMBER_OUT_OF_RANGE) {
            fail(path, location, simdjson::error_message(error));
        }
        fail_json(error, location);
    }

    // The line and column of `location` in the text of the document being
    // read, which starts at m_start in the file.
    std::size_t line_of(const char* location) const
    {
        if (location == nullptr || location < m_text.data() ||
            location > m_text.data() + m_text.size()) {
            return 0;
        }
        return m_start.m_line + static_cast<std::size_t>(std::count(m_text.data(), location, '\n'));
    }

    std::size_t column_of(const char* location) const
    {
        const auto offset = static_cast<std::size_t>(location - m_text.data());
        const std::size_t line_start =
            offset == 0 ? std::string_view::npos : m_text.rfind('\n', offset - 1);
        if (line_start == std::string_view::npos) {
            return m_start.m_column + offset;
        }
        return offset - line_start;
    }

    // --- Scalars ------------------------------------------------------------

    const char* location_of(JSON_VALUE& value) const { return value.raw_json_token().data(); }

    json_type type_of(JSON_VALUE& value, const JSON_PATH& path, const char* location) const
    {
        json_type type{};
        check(value.type().get(type), path, location);
        return type;
    }

    // What the value is, for the "found" of a message.
    std::string found(JSON_VALUE& value, const JSON_PATH& path, const char* location) const
    {
        switch (type_of(value, path, location)) {
        case json_type::object:
            return "an object";
        case json_type::array:
            return "an array";
        case json_type::string:
            return "a string";
        case json_type::null:
            if (number_token(value) != "null") {
                fail_json(error_code::N_ATOM_ERROR, location);
            }
            return "null";
        case json_type::boolean:
        case json_type::number:
            break;
        }
        const std::string_view token = number_token(value);
        if (token != "true" && token != "false" && !is_json_number(token)) {
            fail_json(error_code::TAPE_ERROR, location);
        }
        return std::string(token);
    }

    void expect_type(JSON_VALUE& value, const JSON_PATH& path, const char* location, json_type type,
                     std::string_view expected) const
    {
        if (type_of(value, path, location) != type) {
            fail_expected(path, location, expected, found(value, path, location));
        }
    }

    // The text of a number token, up to the first character after it.
    static std::string_view number_token(JSON_VALUE& value)
    {
        const std::string_view token = value.raw_json_token();
        return token.substr(0, token.find_first_of(" \t\r\n,]}"));
    }

    // Whether `token` is a number as JSON writes one: simdjson refuses both
    // malformed numbers and those beyond its range with the same error.
    static bool is_json_number(std::string_view token)
    {
        std::size_t at = 0;
        const auto digits = [&] {
            const std::size_t start = at;
            while (at < token.size() && std::isdigit(static_cast<unsigned char>(token[at]))) {
                ++at;
            }
            return at > start;
        };
        if (at < token.size() && token[at] == '-') {
            ++at;
        }
        if (at < token.size() && token[at] == '0') {
            ++at;
        } else if (!digits()) {
            return false;
        }
        if (at < token.size() && token[at] == '.') {
            ++at;
            if (!digits()) {
                return false;
            }
        }
        if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
            ++at;
            if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
                ++at;
            }
            if (!digits()) {
                return false;
            }
        }
        return at == token.size();
    }

    // A number that simdjson could not read: out of range if it is a
    // number at all.
    [[noreturn]] void fail_number(JSON_VALUE& value, error_code error, const JSON_PATH& path,
                                  const char* location, std::string_view expected) const
    {
        const std::string_view token = number_token(value);
        if (!is_json_number(token)) {
            fail_json(error, location);
        }
        fail(path, location,
             fmt::format("number out of range: expected {}, found {}", expected, token));
    }

    std::int32_t read_int32(JSON_VALUE value, const JSON_PATH& path) const
    {
        const char* location = location_of(value);
        std::int64_t number = 0;
        // Most values are what they should be: they are read at once, and
        // only a refused one is looked at more closely.
        if (value.get_int64().get(number) != error_code::SUCCESS) {
            expect_type(value, path, location, json_type::number, INT32_EXPECTED);
            simdjson::ondemand::number_type number_type{};
            if (const error_code error = value.get_number_type().get(number_type)) {
                fail_number(value, error, path, location, INT32_EXPECTED);
            }
            if (number_type == simdjson::ondemand::number_type::floating_point_number) {
                fail_expected(path, location, INT32_EXPECTED, std::string(number_token(value)));
            }
            fail_number(value, error_code::NUMBER_OUT_OF_RANGE, path, location, INT32_EXPECTED);
        }
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max()) {
            fail(path, location,
                 fmt::format("number out of range: expected {}, found {}", INT32_EXPECTED,
                             number_token(value)));
        }
        return static_cast<std::int32_t>(number);
    }

    double read_double(JSON_VALUE value, const JSON_PATH& path) const
    {
        const char* location = location_of(value);
        expect_type(value, path, location, json_type::number, "a number");
        double number = 0.0;
        if (const error_code error = value.get_double().get(number)) {
            fail_number(value, error, path, location, "a finite number");
        }
        return number;
    }

    float read_float(JSON_VALUE value, const JSON_PATH& path) const
    {
        const char* location = location_of(value);
        const double number = read_double(value, path);
        if (std::fabs(number) > FLT_MAX) {
            fail(path, location,
                 fmt::format("number out of range: expected a number of at most {} in magnitude, "
                             "found {}",
                             FLT_MAX, found(value, path, location)));
        }
        return static_cast<float>(number);
    }

    bool read_bool(JSON_VALUE value, const JSON_PATH& path) const
    {
        const char* location = location_of(value);
        expect_type(value, path, location, json_type::boolean, "true or false");
        bool flag = false;
        check(value.get_bool().get(flag), path, location);
        return flag;
    }

    std::string_view read_string_view(JSON_VALUE value, const JSON_PATH& path) const
    {
        const char* location = location_of(value);
        expect_type(value, path, location, json_type::string, "a string");
        std::string_view text;
        check(value.get_string().get(text), path, location);
        return text;
    }

    std::string read_string(JSON_VALUE value, const JSON_PATH& path) const
    {
        return std::string(read_string_view(value, path));
    }

    // A kind or rail given as an object key: a decimal 32-bit integer.
    std::int32_t read_int32_key(std::string_view key, const JSON_PATH& path,
                                const char* location) const
    {
        std::int64_t number = 0;
        const char* end = key.data() + key.size();
        const auto [stop, error] = std::from_chars(key.data(), end, number);
        const bool plain = !key.empty() && (std::isdigit(static_cast<unsigned char>(key[0])) ||
                                            (key[0] == '-' && key.size() > 1));
        if (!plain || error == std::errc::invalid_argument || stop != end) {
            fail(path, location,
                 fmt::format("expected a key that is {} in decimal, found \"{}\"", INT32_EXPECTED,
                             key));
        }
        if (error == std::errc::result_out_of_range ||
            number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max()) {
            fail(path, location,
                 fmt::format("number out of range: expected a key that is {}, found \"{}\"",
                             INT32_EXPECTED, key));
        }
        return static_cast<std::int32_t>(number);
    }

    // --- Containers ---------------------------------------------------------

    // Calls on_field(key, value, path of the value, location of the key) for
    // each field of the object `value`, in order.
    template <class ON_FIELD>
    void read_object(JSON_VALUE value, const JSON_PATH& path, std::string_view expected,
                     ON_FIELD&& on_field) const
    {
        const char* location = location_of(value);
        expect_type(value, path, location, json_type::object, expected);
        simdjson::ondemand::object object;
        check(value.get_object().get(object), path, location);
        for (auto field_result : object) {
            simdjson::ondemand::field field;
            check(std::move(field_result).get(field), path, location);
            const char* key_location = field.key().raw();
            key_location = key_location == nullptr ? location : key_location - 1;
            std::string_view key;
            check(field.unescaped_key().get(key), path, key_location);
            const JSON_PATH field_path = path.key(key);
            on_field(key, field.value(), field_path, key_location);
        }
    }

    // Calls on_element(value, path of the value) for each element of the
    // array `value`, in order.
    template <class ON_ELEMENT>
    void read_array(JSON_VALUE value, const JSON_PATH& path, std::string_view expected,
                    ON_ELEMENT&& on_element) const
    {
        const char* location = location_of(value);
        expect_type(value, path, location, json_type::array, expected);
        simdjson::ondemand::array array;
        check(value.get_array().get(array), path, location);
        std::size_t index = 0;
        for (auto element_result : array) {
            JSON_VALUE element;
            check(std::move(element_result).get(element), path, location);
            on_element(element, path.index(index++));
        }
    }

    // A map whose keys must be unique: `read_key` turns a key into the map's
    // key type, `read_value` a value into its value type.
    template <class KEY, class VALUE, class READ_KEY, class READ_VALUE>
    void read_unique_map(JSON_VALUE value, const JSON_PATH& path, std::string_view expected,
                         std::vector<std::pair<KEY, VALUE>>& map, READ_KEY&& read_key,
                         READ_VALUE&& read_value) const
    {
        map.clear();
        std::unordered_set<KEY> keys;
        read_object(value, path, expected,
                    [&](std::string_view key, JSON_VALUE child, const JSON_PATH& child_path,
                        const char* key_location) {
                        KEY map_key = read_key(key, child_path, key_location);
                        // A look along the few keys of a usual map; a set of
                        // the keys once a map grows large.
                        constexpr std::size_t LINEAR_LOOKS = 16;
                        bool duplicate = false;
                        if (map.size() < LINEAR_LOOKS) {
                            duplicate = std::any_of(map.begin(), map.end(), [&](const auto& entry) {
                                return entry.first == map_key;
                            });
                        } else {
                            if (keys.empty()) {
                                for (const auto& entry : map) {
                                    keys.insert(entry.first);
                                }
                            }
                            duplicate = !keys.insert(map_key).second;
                        }
                        if (duplicate) {
                            fail(child_path, key_location,
                                 fmt::format("duplicate key \"{}\": each may be given once", key));
                        }
                        VALUE map_value = read_value(child, child_path);
                        map.emplace_back(std::move(map_key), std::move(map_value));
                    });
    }

    template <class VALUE, class READ_VALUE>
    void read_named_map(JSON_VALUE value, const JSON_PATH& path, std::string_view expected,
                        std::vector<std::pair<std::string, VALUE>>& map,
                        READ_VALUE&& read_value) const
    {
        read_unique_map(
            value, path, expected, map,
            [](std::string_view key, const JSON_PATH&, const char*) { return std::string(key); },
            read_value);
    }

    template <class VALUE, class READ_VALUE>
    void read_kind_map(JSON_VALUE value, const JSON_PATH& path, std::string_view expected,
                       std::vector<std::pair<std::int32_t, VALUE>>& map,
                       READ_VALUE&& read_value) const
    {
        read_unique_map(
            value, path, expected, map,
            [this](std::string_view key, const JSON_PATH& key_path, const char* key_location) {
                return read_int32_key(key, key_path, key_location);
            },
            read_value);
    }

    std::vector<std::int32_t> read_int32_array(JSON_VALUE value, const JSON_PATH& path,
                                               std::string_view expected) const
    {
        std::vector<std::int32_t> numbers;
        read_array(value, path, expected, [&](JSON_VALUE element, const JSON_PATH& element_path) {
            numbers.push_back(read_int32(element, element_path));
        });
        return numbers;
    }

    // The index of `key` in `names`; an unknown or repeated key is an error.
    template <std::size_t N>
    std::size_t claim_field(const std::array<std::string_view, N>& names, std::bitset<N>& seen,
                            std::string_view key, const JSON_PATH& path,
                            const char* key_location) const
    {
        const auto found_name = std::find(names.begin(), names.end(), key);
        if (found_name == names.end()) {
            fail(path, key_location,
                 fmt::format("unknown field \"{}\"; expected one of: {}", key,
                             expected_names(names)));
        }
        const auto field = static_cast<std::size_t>(found_name - names.begin());
        claim_once(seen, field, key, path, key_location);
        return field;
    }

    template <std::size_t N>
    void claim_once(std::bitset<N>& seen, std::size_t field, std::string_view key,
                    const JSON_PATH& path, const char* key_location) const
    {
        if (seen.test(field)) {
            fail(path, key_location,
                 fmt::format("duplicate field \"{}\": each may be given once", key));
        }
        seen.set(field);
    }

    void require(bool given, std::string_view name, const JSON_PATH& path, TEXT_POSITION at) const
    {
        if (!given) {
            fail(path, at, fmt::format("missing required field \"{}\"", name));
        }
    }

    void require(bool given, std::string_view name, const JSON_PATH& path,
                 const char* location) const
    {
        if (!given) {
            fail(path, location, fmt::format("missing required field \"{}\"", name));
        }
    }

    // --- The design ---------------------------------------------------------

    // Parses `text`, which starts at `start` in the file, with `prefix` and
    // `suffix` around it, and hands its root value to `on_value`.
    template <class ON_VALUE>
    void read_document(std::string_view text, TEXT_POSITION start, std::string_view prefix,
                       std::string_view suffix, ON_VALUE&& on_value)
    {
        const std::size_t size = prefix.size() + text.size() + suffix.size();
        m_padded.resize(size + simdjson::SIMDJSON_PADDING);
        std::copy(prefix.begin(), prefix.end(), m_padded.begin());
        std::copy(text.begin(), text.end(), m_padded.begin() + prefix.size());
        std::copy(suffix.begin(), suffix.end(), m_padded.begin() + prefix.size() + text.size());
        std::fill(m_padded.begin() + size, m_padded.end(), '\0');
        m_text = std::string_view(m_padded.data(), size);
        m_start = TEXT_POSITION{start.m_line,
                                start.m_column - std::min(start.m_column - 1, prefix.size())};
        const JSON_PATH root;
        simdjson::ondemand::document document;
        check(m_parser.iterate(m_padded.data(), size, m_padded.size()).get(document), root,
              m_text.data());
        JSON_VALUE value;
        check(document.get_value().get(value), root, m_text.data());
        on_value(value);
    }

    DESIGN read_root(JSON_STREAM_SCANNER& scanner)
    {
        const JSON_PATH root;
        const int first = scanner.peek();
        if (first != '{') {
            if (first < 0) {
                throw JSON_SCAN_ERROR("the file is empty: expected the design, an object",
                                      scanner.position());
            }
            const TEXT_POSITION start = scanner.position();
            const std::string_view text = scanner.take_value();
            read_document(text, start, "[", "]", [&](JSON_VALUE array) {
                read_array(array, root, "", [&](JSON_VALUE value, const JSON_PATH&) {
                    fail_expected(root, location_of(value), "the design, an object",
                                  found(value, root, location_of(value)));
                });
            });
        }
        const TEXT_POSITION design_start = scanner.position();
        scanner.advance();
        DESIGN design;
        if (scanner.peek() != '}') {
            while (true) {
                read_root_member(scanner, design);
                const int next = scanner.peek();
                if (next == '}') {
                    break;
                }
                if (next != ',') {
                    throw JSON_SCAN_ERROR(next < 0 ? "the text ends inside the design object"
                                                   : "expected ',' or '}' after a member",
                                          scanner.position());
                }
                scanner.advance();
            }
        }
        scanner.advance();
        if (scanner.peek() >= 0) {
            throw JSON_SCAN_ERROR("unexpected text after the design object", scanner.position());
        }
        require(m_root_seen.test(0), "format_version", root, design_start);
        require(m_root_seen.test(1), "blocks", root, design_start);
        return design;
    }

    // One member of the design object. The blocks are read one by one;
    // every other member, small, as a document of its own.
    void read_root_member(JSON_STREAM_SCANNER& scanner, DESIGN& design)
    {
        const JSON_PATH root;
        const int first = scanner.peek();
        const TEXT_POSITION start = scanner.position();
        if (first != '"') {
            throw JSON_SCAN_ERROR("expected a member name, a string", scanner.position());
        }
        scanner.keep();
        const std::string_view key = scanner.take_value();
        if (scanner.peek() != ':') {
            throw JSON_SCAN_ERROR("expected ':' after a member name", scanner.position());
        }
        scanner.advance();
        if (key == "\"blocks\"" && scanner.peek() == '[') {
            scanner.release();
            if (m_root_seen.test(1)) {
                fail(root.key("blocks"), start,
                     "duplicate field \"blocks\": each may be given once");
            }
            m_root_seen.set(1);
            require(m_root_seen.test(0), "format_version", root, start);
            read_streamed_blocks(scanner, design);
            return;
        }
        scanner.take_value();
        const std::string_view member = scanner.kept();
        scanner.release();
        read_document(member, start, "{", "}", [&](JSON_VALUE object) {
            static constexpr std::array<std::string_view, 3> NAMES = {"format_version", "blocks",
                                                                      "description"};
            read_object(object, root, "",
                        [&](std::string_view name, JSON_VALUE child, const JSON_PATH& child_path,
                            const char* key_location) {
                            switch (
                                claim_field(NAMES, m_root_seen, name, child_path, key_location)) {
                            case 0:
                                read_format_version(child, child_path);
                                break;
                            case 1:
                                // The version says how to read the rest, so it comes first.
                                require(m_root_seen.test(0), "format_version", root, key_location);
                                read_blocks(child, child_path, design);
                                break;
                            default:
                                read_string_view(child, child_path);
                                break;
                            }
                        });
        });
    }

    void read_streamed_blocks(JSON_STREAM_SCANNER& scanner, DESIGN& design)
    {
        const JSON_PATH root;
        const JSON_PATH blocks = root.key("blocks");
        scanner.advance();
        if (scanner.peek() == ']') {
            scanner.advance();
            return;
        }
        for (std::size_t index = 0;; ++index) {
            scanner.peek();
            const TEXT_POSITION start = scanner.position();
            const std::string_view text = scanner.take_value();
            read_document(text, start, "[", "]", [&](JSON_VALUE array) {
                read_array(array, blocks, "", [&](JSON_VALUE block, const JSON_PATH&) {
                    add_block(block, blocks.index(index), design);
                });
            });
            const int next = scanner.peek();
            if (next == ']') {
                scanner.advance();
                return;
            }
            if (next != ',') {
                throw JSON_SCAN_ERROR(next < 0 ? "the text ends inside the array of blocks"
                                               : "expected ',' or ']' after a block",
                                      scanner.position());
            }
            scanner.advance();
        }
    }

    void read_format_version(JSON_VALUE value, const JSON_PATH& path) const
    {
        const char* location = location_of(value);
        const std::int32_t version = read_int32(value, path);
        if (version != DESIGN_FORMAT_VERSION) {
            fail(path, location,
                 fmt::format("unsupported format version {}: expected {}", version,
                             DESIGN_FORMAT_VERSION));
        }
    }

    void read_blocks(JSON_VALUE value, const JSON_PATH& path, DESIGN& design)
    {
        read_array(value, path, "an array of blocks",
                   [&](JSON_VALUE element, const JSON_PATH& element_path) {
                       add_block(element, element_path, design);
                   });
    }

    void add_block(JSON_VALUE value, const JSON_PATH& path, DESIGN& design)
    {
        const char* location = location_of(value);
        DESIGN_BLOCK block = read_block(value, path);
        if (!m_instances.insert(block.m_instance).second) {
            fail(path.key("instance"), location,
                 fmt::format("duplicate instance \"{}\": each block instance must have a path of "
                             "its own",
                             block.m_instance));
        }
        design.m_blocks.push_back(std::move(block));
        if (m_progress != nullptr) {
            m_progress->step();
        }
    }

    DESIGN_BLOCK read_block(JSON_VALUE value, const JSON_PATH& path)
    {
        enum : std::size_t
        {
            INSTANCE,
            TOP_LEVEL_KIND,
            CLASS,
            BLOCK_ATTRIBUTES,
            BLOCK_KIND_ATTRIBUTES,
            DEFAULTS,
            TOP_LEVEL,
            SUB_BLOCKS,
            BLOCK_DESCRIPTION,
            BLOCK_FIELD_COUNT
        };
        static constexpr std::array<std::string_view, BLOCK_FIELD_COUNT> NAMES = {
            "instance", "top_level_kind", "class",      "attributes", "kind_attributes",
            "defaults", "top_level",      "sub_blocks", "description"};
        const char* location = location_of(value);
        std::bitset<BLOCK_FIELD_COUNT> seen;
        DESIGN_BLOCK block;
        std::optional<ELEMENT_CLASS> element_class;
        const char* top_level_kind_location = location;
        DESIGN_ELEMENT defaults;
        ELEMENT_FIELDS defaults_given;
        // Elements are read before the defaults may have been: what each gave
        // is kept, and the defaults fill in the rest at the end.
        ELEMENT_FIELDS top_level_given;
        std::vector<ELEMENT_FIELDS> sub_blocks_given;
        read_object(
            value, path, "a block, an object",
            [&](std::string_view key, JSON_VALUE child, const JSON_PATH& child_path,
                const char* key_location) {
                switch (claim_field(NAMES, seen, key, child_path, key_location)) {
                case INSTANCE:
                    block.m_instance = read_string(child, child_path);
                    break;
                case TOP_LEVEL_KIND:
                    top_level_kind_location = location_of(child);
                    block.m_top_level.m_kind = read_int32(child, child_path);
                    break;
                case CLASS: {
                    const char* class_location = location_of(child);
                    const std::string_view name = read_string_view(child, child_path);
                    element_class = element_class_from_name(name);
                    if (!element_class) {
                        fail(child_path, class_location,
                             fmt::format("unknown element class \"{}\"; expected one of: "
                                         "PE_KV_VOSKA3, PE_KV_ZEB, PE_KV_DUV",
                                         name));
                    }
                    break;
                }
                case BLOCK_ATTRIBUTES:
                    read_named_map(child, child_path,
                                   "an object of attribute values by attribute name",
                                   block.m_top_level.extras().m_attributes,
                                   [this](JSON_VALUE attribute, const JSON_PATH& attribute_path) {
                                       return read_string(attribute, attribute_path);
                                   });
                    break;
                case BLOCK_KIND_ATTRIBUTES:
                    read_kind_attributes(child, child_path, block.m_top_level);
                    break;
                case DEFAULTS:
                    defaults_given = read_element(child, child_path, DEFAULT_FIELDS,
                                                  "the block's defaults", defaults);
                    break;
                case TOP_LEVEL:
                    top_level_given = read_element(child, child_path, TOP_LEVEL_FIELDS,
                                                   "the top-level element", block.m_top_level);
                    break;
                case SUB_BLOCKS:
                    read_array(child, child_path, "an array of sub-block elements",
                               [&](JSON_VALUE element, const JSON_PATH& element_path) {
                                   DESIGN_ELEMENT sub_block;
                                   sub_blocks_given.push_back(
                                       read_element(element, element_path, SUB_BLOCK_FIELDS,
                                                    "a sub-block element", sub_block));
                                   block.m_sub_blocks.push_back(std::move(sub_block));
                               });
                    break;
                default:
                    read_string_view(child, child_path);
                    break;
                }
            });
        require(seen.test(INSTANCE), "instance", path, location);
        require(seen.test(TOP_LEVEL_KIND), "top_level_kind", path, location);
        if (!element_class) {
            element_class = element_class_for_top_level_kind(block.m_top_level.m_kind);
            if (!element_class) {
                fail(path.key("top_level_kind"), top_level_kind_location,
                     fmt::format("no element class models top-level kind {}; name one in "
                                 "\"class\"",
                                 block.m_top_level.m_kind));
            }
        }
        block.m_class = *element_class;
        const std::int32_t report_kind = report_entries_kind(block.m_class);
        apply_defaults(defaults, defaults_given, top_level_given, report_kind, block.m_top_level);
        for (std::size_t index = 0; index < block.m_sub_blocks.size(); ++index) {
            apply_defaults(defaults, defaults_given, sub_blocks_given[index], report_kind,
                           block.m_sub_blocks[index]);
        }
        return block;
    }

    static void apply_defaults(const DESIGN_ELEMENT& defaults, const ELEMENT_FIELDS& defaults_given,
                               const ELEMENT_FIELDS& given, std::int32_t report_kind,
                               DESIGN_ELEMENT& element)
    {
        if (!given.test(GET_VEXO_INFO)) {
            element.m_get_vexo_info = element.m_kind == report_kind;
        }
        const ELEMENT_FIELDS fill = defaults_given & ~given;
        if (fill.test(USED)) {
            element.m_used = defaults.m_used;
        }
        if (fill.test(GLOBAL_HEAT_SOURCE)) {
            element.m_global_heat_source = defaults.m_global_heat_source;
        }
        if (fill.test(LOCAL_HEAT_SOURCE)) {
            element.m_local_heat_source = defaults.m_local_heat_source;
        }
        if (fill.test(VID_BIN)) {
            element.m_vid_bin = defaults.m_vid_bin;
        }
        if (fill.test(VID_MAX_VOLTAGE)) {
            element.m_vid_max_voltage = defaults.m_vid_max_voltage;
        }
        if (fill.test(SUPPLIES)) {
            element.m_supplies = defaults.m_supplies;
        }
        if (fill.test(POWER)) {
            element.m_power = defaults.m_power;
        }
        if (fill.test(BASE_VEXO)) {
            element.m_base_vexo = defaults.m_base_vexo;
        }
    }

    void read_kind_attributes(JSON_VALUE value, const JSON_PATH& path,
                              DESIGN_ELEMENT& element) const
    {
        read_kind_map(value, path, "an object of attribute values by attribute kind",
                      element.extras().m_kind_attributes,
                      [this](JSON_VALUE attribute, const JSON_PATH& attribute_path) {
                          return read_string(attribute, attribute_path);
                      });
    }

    // Reads the fields of an element object that `allowed` lets it have into
    // `element`, and returns which it gave.
    ELEMENT_FIELDS read_element(JSON_VALUE value, const JSON_PATH& path,
                                const ELEMENT_FIELDS& allowed, std::string_view what,
                                DESIGN_ELEMENT& element) const
    {
        const char* location = location_of(value);
        ELEMENT_FIELDS seen;
        std::optional<DESIGN_PORT_MAP> port_attr_map;
        bool port_attr_map_has_kind = false;
        read_object(value, path, fmt::format("{}, an object", what),
                    [&](std::string_view key, JSON_VALUE child, const JSON_PATH& child_path,
                        const char* key_location) {
                        const auto name =
                            std::find(ELEMENT_FIELD_NAMES.begin(), ELEMENT_FIELD_NAMES.end(), key);
                        const auto field =
                            static_cast<std::size_t>(name - ELEMENT_FIELD_NAMES.begin());
                        if (name == ELEMENT_FIELD_NAMES.end() || !allowed.test(field)) {
                            fail(child_path, key_location,
                                 fmt::format("unknown field \"{}\" in {}; expected one of: {}", key,
                                             what, expected_names(allowed)));
                        }
                        claim_once(seen, field, key, child_path, key_location);
                        read_element_field(static_cast<ELEMENT_FIELD>(field), child, child_path,
                                           element, port_attr_map, port_attr_map_has_kind);
                    });
        if (allowed.test(KIND)) {
            require(seen.test(KIND), "kind", path, location);
        }
        if (port_attr_map) {
            if (!port_attr_map_has_kind) {
                port_attr_map->m_kind = element.m_kind;
            }
            element.m_port_attr_map = std::move(port_attr_map);
        }
        return seen;
    }

    void read_element_field(ELEMENT_FIELD field, JSON_VALUE value, const JSON_PATH& path,
                            DESIGN_ELEMENT& element, std::optional<DESIGN_PORT_MAP>& port_attr_map,
                            bool& port_attr_map_has_kind) const
    {
        switch (field) {
        case KIND:
            element.m_kind = read_int32(value, path);
            return;
        case INSTANCE_PATH:
            element.extras().m_instance_path = read_string(value, path);
            return;
        case USED:
            element.m_used = read_bool(value, path);
            return;
        case ATTRIBUTES:
            read_named_map(value, path, "an object of attribute values by attribute name",
                           element.extras().m_attributes,
                           [this](JSON_VALUE attribute, const JSON_PATH& attribute_path) {
                               return read_string(attribute, attribute_path);
                           });
            return;
        case KIND_ATTRIBUTES:
            read_kind_attributes(value, path, element);
            return;
        case GLOBAL_HEAT_SOURCE:
            element.m_global_heat_source =
                PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>(read_string(value, path));
            return;
        case LOCAL_HEAT_SOURCE:
            element.m_local_heat_source =
                PE_SHARED_STRING<PE_LOCAL_HEAT_SOURCE_TYPE>(read_string(value, path));
            return;
        case VID_BIN:
            element.m_vid_bin = read_bool(value, path);
            return;
        case VID_MAX_VOLTAGE:
            element.m_vid_max_voltage = read_int32(value, path);
            return;
        case SUPPLIES:
            read_kind_map(value, path, "an object of nominal voltages by rail kind",
                          element.m_supplies,
                          [this](JSON_VALUE voltage, const JSON_PATH& voltage_path) {
                              return read_int32(voltage, voltage_path);
                          });
            return;
        case PORT_NAMES:
            element.extras().m_port_names = read_int32_array(value, path, "an array of port kinds");
            return;
        case PORT_ATTR_MAP:
            port_attr_map = read_port_attr_map(value, path, port_attr_map_has_kind);
            return;
        case POWER:
            read_kind_map(value, path, "an object of dynamic power by rail kind", element.m_power,
                          [this](JSON_VALUE power, const JSON_PATH& power_path) {
                              return read_double(power, power_path);
                          });
            return;
        case BASE_VEXO:
            element.m_base_vexo =
                std::make_shared<const DESIGN_BASE_VEXO>(read_base_vexo(value, path));
            return;
        case GET_VEXO_INFO:
            element.m_get_vexo_info = read_bool(value, path);
            return;
        case DESCRIPTION:
            read_string_view(value, path);
            return;
        case ELEMENT_FIELD_COUNT:
            break;
        }
    }

    DESIGN_PORT_MAP read_port_attr_map(JSON_VALUE value, const JSON_PATH& path,
                                       bool& has_kind) const
    {
        static constexpr std::array<std::string_view, 2> NAMES = {"kind", "ports"};
        const char* location = location_of(value);
        std::bitset<2> seen;
        DESIGN_PORT_MAP map;
        // Built where its memory stays, then copied at its exact size.
        m_port_cells.m_cells.clear();
        m_port_cells.m_port_count = 0;
        read_object(value, path, "a port attribute map, an object",
                    [&](std::string_view key, JSON_VALUE child, const JSON_PATH& child_path,
                        const char* key_location) {
                        if (claim_field(NAMES, seen, key, child_path, key_location) == 0) {
                            map.m_kind = read_int32(child, child_path);
                            return;
                        }
                        read_array(child, child_path, "an array of ports",
                                   [&](JSON_VALUE port, const JSON_PATH& port_path) {
                                       read_port(port, port_path, m_port_cells);
                                   });
                    });
        require(seen.test(1), "ports", path, location);
        has_kind = seen.test(0);
        map.m_cells.assign(m_port_cells.m_cells.begin(), m_port_cells.m_cells.end());
        map.m_port_count = m_port_cells.m_port_count;
        return map;
    }

    void read_port(JSON_VALUE value, const JSON_PATH& path, DESIGN_PORT_MAP& map) const
    {
        static constexpr std::array<std::string_view, 2> NAMES = {"kind", "attributes"};
        const char* location = location_of(value);
        std::bitset<2> seen;
        std::int32_t kind = 0;
        m_port_attributes.clear();
        read_object(value, path, "a port, an object",
                    [&](std::string_view key, JSON_VALUE child, const JSON_PATH& child_path,
                        const char* key_location) {
                        if (claim_field(NAMES, seen, key, child_path, key_location) == 0) {
                            kind = read_int32(child, child_path);
                            return;
                        }
                        read_array(child, child_path, "an array of attribute-node kinds",
                                   [&](JSON_VALUE element, const JSON_PATH& element_path) {
                                       m_port_attributes.push_back(
                                           read_int32(element, element_path));
                                   });
                    });
        require(seen.test(0), "kind", path, location);
        require(seen.test(1), "attributes", path, location);
        map.add_port(kind, m_port_attributes);
    }

    DESIGN_BASE_VEXO read_base_vexo(JSON_VALUE value, const JSON_PATH& path) const
    {
        static constexpr std::array<std::string_view, 3> NAMES = {"result", "entries", "values"};
        std::bitset<3> seen;
        DESIGN_BASE_VEXO base_vexo;
        read_object(value, path, "the base report export, an object",
                    [&](std::string_view key, JSON_VALUE child, const JSON_PATH& child_path,
                        const char* key_location) {
                        switch (claim_field(NAMES, seen, key, child_path, key_location)) {
                        case 0:
                            base_vexo.m_result = read_bool(child, child_path);
                            break;
                        case 1:
                            read_named_map(child, child_path, "an object of report entries by key",
                                           base_vexo.m_entries,
                                           [this](JSON_VALUE entry, const JSON_PATH& entry_path) {
                                               return read_string(entry, entry_path);
                                           });
                            break;
                        default:
                            read_named_map(child, child_path, "an object of report values by key",
                                           base_vexo.m_values,
                                           [this](JSON_VALUE entry, const JSON_PATH& entry_path) {
                                               return read_float(entry, entry_path);
                                           });
                            break;
                        }
                    });
        return base_vexo;
    }

    const std::string& m_file_name;
    PROGRESS_METER* m_progress;
    simdjson::ondemand::parser m_parser;
    std::vector<char> m_padded;
    // The document being read, and where in the file it starts.
    std::string_view m_text;
    TEXT_POSITION m_start;
    std::bitset<3> m_root_seen;
    std::unordered_set<std::string> m_instances;
    // Scratch space of the port reading, kept from map to map.
    mutable DESIGN_PORT_MAP m_port_cells;
    mutable std::vector<std::int32_t> m_port_attributes;
};

} // namespace

DESIGN parse_design(std::string_view json, const std::string& file_name)
{
    JSON_STREAM_SCANNER scanner(json);
    return DESIGN_READER(file_name).read(scanner);
}

DESIGN load_design(const std::string& path, PROGRESS_METER* progress)
{
    const auto cannot_read = [&path](int error) {
        return DESIGN_ERROR(path, std::nullopt, 0,
                            fmt::format("cannot read the design file: {}", std::strerror(error)));
    };
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        throw cannot_read(errno);
    }
    JSON_STREAM_SCANNER scanner(file.get());
    try {
        if (progress != nullptr) {
            progress->phase("reading the design, blocks", 0);
        }
        return DESIGN_READER(path, progress).read(scanner);
    } catch (const std::system_error& error) {
        throw cannot_read(error.code().value());
    }
}

} // namespace pe_kv_host
