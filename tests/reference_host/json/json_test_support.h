// Reading texts through the JSON layer alone, for its tests.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "reference_host/json/json_error.h"
#include "reference_host/json/json_object_stream.h"

namespace pe_kv_host {

// Reads every member of the root of `text` with `read`; an array member's
// elements with `read_element`.
inline void read_root(const std::string& text, const std::function<void(JSON_MEMBER&)>& read,
                      const std::function<void(JSON_VALUE&)>& read_element = {},
                      std::size_t window = JSON_OBJECT_STREAM::DEFAULT_WINDOW)
{
    JSON_INPUT input(text);
    JSON_OBJECT_STREAM stream(input, "an object", window);
    while (std::optional<JSON_MEMBER> member = stream.next_member()) {
        read(*member);
        if (member->m_is_array && read_element) {
            while (std::optional<JSON_VALUE> element = stream.next_element()) {
                read_element(*element);
            }
        }
    }
}

// What a failure says, to compare it with a table.
struct FAILURE
{
    std::optional<std::string> m_pointer;
    std::size_t m_line = 0;
    std::size_t m_column = 0;
    std::string m_problem;
};

// A failure as a table of cases expects it: its pointer (none for malformed
// JSON), line, column and words of its problem.
struct EXPECTED_FAILURE
{
    std::optional<std::string> m_pointer;
    std::size_t m_line = 0;
    std::size_t m_column = 0;
    const char* m_problem = "";
};

inline void expect_failure(const std::optional<FAILURE>& failure, const EXPECTED_FAILURE& expected)
{
    ASSERT_TRUE(failure) << "accepted";
    EXPECT_EQ(failure->m_pointer, expected.m_pointer) << failure->m_problem;
    EXPECT_EQ(failure->m_line, expected.m_line) << failure->m_problem;
    EXPECT_EQ(failure->m_column, expected.m_column) << failure->m_problem;
    EXPECT_NE(failure->m_problem.find(expected.m_problem), std::string::npos) << failure->m_problem;
}

inline std::optional<FAILURE> failure_of(const std::function<void()>& read)
{
    try {
        read();
    } catch (const JSON_ERROR& error) {
        return FAILURE{error.pointer(), error.location().m_line, error.location().m_column,
                       error.problem()};
    }
    return std::nullopt;
}

} // namespace pe_kv_host
