// What a fuzz target does when the code under test breaks one of its
// promises: the run must end as a crash, so that libFuzzer keeps the input
// and the replay of the regression inputs fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void fuzz_failure(const std::string& what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::abort();
}

inline void fuzz_check(bool condition, const char* promise, const std::string& details = "")
{
    if (!condition) {
        fuzz_failure(std::string(promise) + (details.empty() ? "" : "\n" + details));
    }
}
