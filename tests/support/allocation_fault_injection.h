// The allocation counterpart of HOST_FAULT_INJECTION, for the test programs
// that link allocation_counter.cpp: while alive, it counts the allocations
// made through the program's replaced operator new from 1 and makes the Nth
// one throw std::bad_alloc (and, with FROM_N_ON, every one after it). Only one
// can be armed at a time.
//
// Under valgrind the replaced operator new is bypassed, and nothing fails,
// unless valgrind runs with --soname-synonyms=somalloc=nouserintercepts.
#pragma once

#include <stdexcept>

#include "host/host_fault_mode.h"

namespace pe_kv_test {

class ALLOCATION_FAULT_INJECTION
{
public:
    ALLOCATION_FAULT_INJECTION(unsigned long long fail_at, HOST_FAULT_MODE mode)
        : m_fail_at(fail_at), m_mode(mode)
    {
        if (armed() != nullptr) {
            throw std::logic_error("only one ALLOCATION_FAULT_INJECTION can be armed at a time");
        }
        armed() = this;
    }
    ~ALLOCATION_FAULT_INJECTION() { armed() = nullptr; }
    ALLOCATION_FAULT_INJECTION(const ALLOCATION_FAULT_INJECTION&) = delete;
    ALLOCATION_FAULT_INJECTION& operator=(const ALLOCATION_FAULT_INJECTION&) = delete;

    // Allocations counted so far, the failed ones included.
    unsigned long long calls() const noexcept { return m_calls; }
    // Whether any allocation has been made to fail.
    bool fired() const noexcept { return m_fired; }
    // Stops failing allocations; counting goes on.
    void disarm() noexcept { m_armed = false; }

    // For the replaced operator new, once per allocation: whether it fails.
    static bool fails_next() noexcept
    {
        ALLOCATION_FAULT_INJECTION* const injection = armed();
        if (injection == nullptr) {
            return false;
        }
        const unsigned long long ordinal = ++injection->m_calls;
        if (!injection->m_armed) {
            return false;
        }
        const bool fails = injection->m_mode == HOST_FAULT_MODE::ONCE
                               ? ordinal == injection->m_fail_at
                               : ordinal >= injection->m_fail_at;
        injection->m_fired = injection->m_fired || fails;
        return fails;
    }

private:
    static ALLOCATION_FAULT_INJECTION*& armed() noexcept
    {
        static ALLOCATION_FAULT_INJECTION* s_armed = nullptr;
        return s_armed;
    }

    unsigned long long m_fail_at;
    HOST_FAULT_MODE m_mode;
    unsigned long long m_calls = 0;
    bool m_fired = false;
    bool m_armed = true;
};

} // namespace pe_kv_test
