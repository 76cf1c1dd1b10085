// A replaced global operator new for the test programs that link
// allocation_counter.cpp: it counts the allocations that are live, so a test
// can prove that an operation left none behind, whichever library made them,
// and ALLOCATION_FAULT_INJECTION can make any one of them fail.
#pragma once

#include <cstddef>

namespace pe_kv_test {

class ALLOCATION_COUNTER
{
public:
    // Allocations made and not yet released, since the program started.
    static long long live() noexcept;
    // Allocations made since the program started.
    static long long total() noexcept;
};

} // namespace pe_kv_test
