#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reference_host/report/recent_numbers.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// Writes JSON in the order of the calls, so that the same report always
// gives the same text: indented by two spaces a level, one member or element
// a line, down to the depth given to the constructor; below it, a value is
// written on one line without blanks. Numbers are written in the shortest
// form that reads back to the same value; one that is not finite, which
// JSON cannot hold, as null.
class JSON_WRITER
{
public:
    // `line_depth`: the depth of the containers whose values each take one
    // line (1, the document's members; 2, also their elements).
    JSON_WRITER(REPORT_OUTPUT& output, std::size_t line_depth)
        : m_output(output), m_line_depth(line_depth)
    {}
    // A writer of elements of an array that another writer has open at
    // `array_depth` (1: a member of the document), written as that writer
    // writes its elements, each after the first with its separator: the
    // part of an array that one chunk of a report writes.
    JSON_WRITER(REPORT_OUTPUT& output, std::size_t line_depth, std::size_t array_depth);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The name of the next member of the current object.
    void key(std::string_view name);
    // The same for a name that needs no escape, as the report's own names:
    // it is copied as it is. Within a line, the separator, the quoted name
    // and the colon are written at once: a report writes tens of millions
    // of them.
    void literal_key(std::string_view name)
    {
        if (on_lines()) {
            literal_key_on_line(name);
            return;
        }
        LEVEL& level = m_levels.back();
        char* at = m_output.reserve(name.size() + 4);
        if (!level.m_empty) {
            *at++ = ',';
        }
        level.m_empty = false;
        *at++ = '"';
        std::memcpy(at, name.data(), name.size());
        at += name.size();
        *at++ = '"';
        *at++ = ':';
        m_output.commit(at);
        m_after_key = true;
    }

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    // A text of the report's own that needs no escape, as its names of
    // classes and states: copied between quotes.
    void literal_value(std::string_view text)
    {
        before_value();
        char* at = m_output.reserve(text.size() + 2);
        *at++ = '"';
        std::memcpy(at, text.data(), text.size());
        at += text.size();
        *at++ = '"';
        m_output.commit(at);
    }
    // A value written as JSON already: a text that many values repeat,
    // quoted and escaped once (json_string()).
    void json_value(std::string_view json)
    {
        before_value();
        m_output.write(json);
    }
    void value(bool flag);
    void value(std::int64_t number);
    void value(int number) { value(std::int64_t(number)); }
    void value(std::size_t number);
    void value(double number);
    void value(float number);
    void null();
    // The value, or null when there is none.
    template <class VALUE>
    void value(const std::optional<VALUE>& value)
    {
        if (value) {
            this->value(*value);
        } else {
            null();
        }
    }

    // The array open here has had elements written into the output by
    // writers of its parts (the constructor with `array_depth`).
    void elements_written() noexcept { m_levels.back().m_empty = false; }

    // Ends the document with a newline.
    void end_document() { m_output.put('\n'); }

private:
    struct LEVEL
    {
        bool m_empty = true;
        bool m_object = false;
    };

    template <class NUMBER>
    void finite_number(NUMBER number, RECENT_NUMBERS<NUMBER>& recent);
    void begin(char bracket, bool object);
    void begin_member();
    void end_key();
    void end(char bracket);
    void literal_key_on_line(std::string_view name);
    // Starts a value: after a key, on the key's line; in an array, on a new
    // line of its own.
    void before_value()
    {
        if (m_after_key) {
            m_after_key = false;
            return;
        }
        if (!m_levels.empty()) {
            begin_member();
        }
    }
    void new_line();
    void string(std::string_view text);

    bool on_lines() const noexcept { return m_levels.size() <= m_line_depth; }

    REPORT_OUTPUT& m_output;
    std::size_t m_line_depth;
    std::vector<LEVEL> m_levels;
    bool m_after_key = false;
    RECENT_NUMBERS<double> m_recent_doubles;
    RECENT_NUMBERS<float> m_recent_floats;
};

// `text` as a JSON string: quoted, and escaped where JSON requires it.
std::string json_string(std::string_view text);

} // namespace pe_kv_host
