#include "reference_host/json/json_unit_check.h"

#include <algorithm>
#include <cstddef>

namespace pe_kv_host {

namespace {

// A value in hand after an array member, or in an array, starts with a
// member of the reader's own.
bool starts_with_own_member(JSON_RESUME resume) noexcept
{
    return resume == JSON_RESUME::AFTER_MEMBER || resume == JSON_RESUME::BEFORE_ELEMENT;
}

using simdjson::SUCCESS;
using simdjson::ondemand::json_type;

// The walk recurses into every array and object: deeper than this, the
// text is taken to end inside the unit, so that more of the input is read
// until the text holds all of it. Only a malformed unit that the whole rest
// of the input cannot close is refused at this depth, which no design comes
// near. It stays below the
// parser's own limit, which its checks in a debug build assert, with room
// for the root, the streamed array and the opening brackets put in front.
constexpr std::size_t NESTING_LIMIT = 1000;
static_assert(NESTING_LIMIT + 8 < simdjson::DEFAULT_MAX_DEPTH, "the parser enters every level");

// The text of a scalar token, without the blanks after it.
std::string_view scalar_token(simdjson::ondemand::value& value) noexcept
{
    std::string_view token = value.raw_json_token();
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\r' ||
                              token.back() == '\n')) {
        token.remove_suffix(1);
    }
    return token;
}

// The walk of check_first_unit().
class UNIT_CHECK
{
public:
    UNIT_CHECK(simdjson::ondemand::document& document, const JSON_TEXT& text, bool whole)
    noexcept : m_document(document), m_text(text), m_whole(whole)
    {}

    JSON_UNIT_CHECK run(JSON_RESUME resume)
    {
        try {
            unit(resume);
        } catch (const STOP&) {
        }
        return m_result;
    }

private:
    using OUTCOME = JSON_UNIT_CHECK::OUTCOME;

    // Ends the walk: the outcome is known.
    struct STOP
    {};

    [[noreturn]] void stop(OUTCOME outcome)
    {
        m_result.m_outcome = outcome;
        throw STOP{};
    }

    [[noreturn]] void fail(const char* at, std::string_view expected)
    {
        m_result.m_failed_at = at;
        m_result.m_failure = expected;
        stop(OUTCOME::FAILS);
    }

    void unit(JSON_RESUME resume)
    {
        simdjson::ondemand::value root;
        simdjson::ondemand::object object;
        if (m_document.get_value().get(root) != SUCCESS ||
            root.get_object().get(object) != SUCCESS) {
            end_or_fail(m_text.input_begin(), JSON_EXPECTED::VALUE);
        }
        bool own = starts_with_own_member(resume);
        for (auto field_result : object) {
            simdjson::ondemand::field field;
            if (std::move(field_result).get(field) != SUCCESS) {
                const char* at = json_current(m_document, m_text);
                end_or_fail(at, m_text.object_failure_at(at));
            }
            if (!own) {
                member(field);
                return;
            }
            own = false;
            simdjson::ondemand::array array;
            if (resume == JSON_RESUME::AFTER_MEMBER ||
                field.value().get_array().get(array) != SUCCESS) {
                continue;
            }
            for (auto element_result : array) {
                simdjson::ondemand::value element;
                if (std::move(element_result).get(element) != SUCCESS) {
                    end_or_fail(json_current(m_document, m_text), JSON_EXPECTED::ELEMENT_SEPARATOR);
                }
                value(element);
                return;
            }
            return;
        }
    }

    void member(simdjson::ondemand::field& field)
    {
        // Where the name is, asked before the name is unescaped, which uses it up.
        const char* const key_at = field.key().raw() - 1;
        std::string_view name;
        if (field.unescaped_key().get(name) != SUCCESS) {
            fail(key_at, "a member name with valid escapes");
        }
        simdjson::ondemand::value member_value = field.value();
        value(member_value);
    }

    void value(simdjson::ondemand::value& value)
    {
        const char* at = value.raw_json_token().data();
        json_type type{};
        if (m_text.past_input(at) || value.type().get(type) != SUCCESS) {
            end_or_fail(at, JSON_EXPECTED::VALUE);
        }
        if ((type == json_type::object || type == json_type::array) && m_depth == NESTING_LIMIT) {
            if (!m_whole) {
                stop(OUTCOME::ENDS);
            }
            // The text names NESTING_LIMIT.
            fail(at, "a value nested at most 1000 deep");
        }
        const DEPTH deeper(m_depth);
        switch (type) {
        case json_type::object: {
            simdjson::ondemand::object object;
            if (value.get_object().get(object) != SUCCESS) {
                end_or_fail(at, JSON_EXPECTED::VALUE);
            }
            for (auto field_result : object) {
                simdjson::ondemand::field field;
                if (std::move(field_result).get(field) != SUCCESS) {
                    const char* failed = json_current(m_document, m_text);
                    end_or_fail(failed, m_text.object_failure_at(failed));
                }
                member(field);
            }
            return;
        }
        case json_type::array: {
            simdjson::ondemand::array array;
            if (value.get_array().get(array) != SUCCESS) {
                end_or_fail(at, JSON_EXPECTED::VALUE);
            }
            for (auto element_result : array) {
                simdjson::ondemand::value element;
                if (std::move(element_result).get(element) != SUCCESS) {
                    end_or_fail(json_current(m_document, m_text), JSON_EXPECTED::ELEMENT_SEPARATOR);
                }
                this->value(element);
            }
            return;
        }
        case json_type::string: {
            const std::string_view token = value.raw_json_token();
            std::string_view text;
            if (value.get_string().get(text) != SUCCESS) {
                // A string that the text cuts short may end inside an escape.
                if (m_text.past_input(token.data() + token.size() - 1)) {
                    stop(OUTCOME::ENDS);
                }
                fail(at, "a string with valid escapes");
            }
            return;
        }
        default: {
            const std::string_view token = scalar_token(value);
            if (!m_whole && m_text.past_input(token.data() + token.size())) {
                // A number or literal that the text may cut short.
                stop(OUTCOME::ENDS);
            }
            const bool well_formed = type == json_type::number ? is_json_number(token)
                                     : type == json_type::null
                                         ? token == "null"
                                         : token == "true" || token == "false";
            if (!well_formed) {
                fail(at, expected_text(JSON_EXPECTED::VALUE));
            }
            return;
        }
        }
    }

    void end_or_fail(const char* at, JSON_EXPECTED expected)
    {
        if (m_text.past_input(at)) {
            m_result.m_expected = expected;
            stop(OUTCOME::ENDS);
        }
        fail(at, expected_text(expected));
    }

    // One level more while it lives.
    class DEPTH
    {
    public:
        explicit DEPTH(std::size_t& depth) noexcept : m_depth(depth) { ++m_depth; }
        DEPTH(const DEPTH&) = delete;
        DEPTH& operator=(const DEPTH&) = delete;
        ~DEPTH() { --m_depth; }

    private:
        std::size_t& m_depth;
    };

    simdjson::ondemand::document& m_document;
    const JSON_TEXT& m_text;
    bool m_whole;
    std::size_t m_depth = 0;
    JSON_UNIT_CHECK m_result;
};

} // namespace

const char* resume_prefix(JSON_RESUME resume) noexcept
{
    switch (resume) {
    case JSON_RESUME::BEFORE_MEMBER:
        return "{";
    case JSON_RESUME::AFTER_MEMBER:
        // The blank keeps the member's value from running on into the
        // input's first byte.
        return "{\"\":0 ";
    case JSON_RESUME::BEFORE_ELEMENT:
        return "{\"\":[";
    case JSON_RESUME::DOCUMENT:
        break;
    }
    return "";
}

JSON_UNIT_CHECK check_first_unit(simdjson::ondemand::document& document, const JSON_TEXT& text,
                                 JSON_RESUME resume, bool whole)
{
    return UNIT_CHECK(document, text, whole).run(resume);
}

} // namespace pe_kv_host
