// What the tests of the program as a user runs it need: its arguments
// quoted for the shell, and what a run gave.
#pragma once

#include <string>

namespace pe_kv_test {

struct RUN
{
    int m_status = -1;
    std::string m_stdout;
    std::string m_stderr;
};

// `argument` quoted for a POSIX shell, whatever it holds.
inline std::string quoted(const std::string& argument)
{
    std::string text = "'";
    for (const char c : argument) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

} // namespace pe_kv_test
